#include "database/VellumDBSession.h"

VellumDBSession::VellumDBSession(const std::string& path)
    : m_connection(std::make_shared<VellumDBDetail::DatabaseConnection>(path))
{
    m_connection->Open();
}
