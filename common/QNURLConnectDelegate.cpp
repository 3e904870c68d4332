/*
 * Gathers one transfer's events into a response, a body and an error; either closing event clears
 * the active flag that a waiting caller polls.
 */
#include "common/QNURLConnectDelegate.h"

void QNURLConnectDelegate::didReceiveResponse(const QNHttpResponse& response)
{
    m_data.clear();
    m_response = response;
}

void QNURLConnectDelegate::didReceiveData(const QNBytes& data)
{
    m_data.insert(m_data.end(), data.begin(), data.end());
}

void QNURLConnectDelegate::didFailWithError(int code, const std::string& description)
{
    m_error = Error{code, description};
    m_active = false;
}

void QNURLConnectDelegate::didFinishLoading()
{
    m_active = false;
}
