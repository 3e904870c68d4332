// Computes MD5 digests through Crypto++, held behind Impl; the macro has to come before md5.h,
// which offers CryptoPP::Weak only when it is set.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include "common/QNMd5.h"

#include <cryptopp/md5.h>

struct QNMd5::Impl {
    CryptoPP::Weak::MD5 digest;
};

QNMd5::QNMd5() : m_impl(std::make_unique<Impl>())
{ }
// Defined here because unique_ptr needs the complete Impl to delete it.
QNMd5::~QNMd5() = default;

QNBytes QNMd5::hash(const QNBytes& data)
{
    QNMd5 md5;
    md5.update(data);
    return md5.final();
}

QNBytes QNMd5::hash(std::string_view data)
{
    QNMd5 md5;
    md5.update(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    return md5.final();
}

void QNMd5::init()
{
    m_impl->digest.Restart();
}

void QNMd5::update(const std::uint8_t* data, std::size_t size)
{
    m_impl->digest.Update(data, size);
}

QNBytes QNMd5::final()
{
    QNBytes out(hashSize());
    m_impl->digest.Final(out.data()); // also restarts the digest
    return out;
}
