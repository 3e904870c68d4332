#pragma once
#include <memory>
#include <string_view>

#include "common/QNTypes.h"

// The MD5 digest (RFC 1321). An instance accumulates data: init, update..., final.
// Not safe for concurrent use of one instance.
class QNMd5 final {
public:
    QNMd5();
    ~QNMd5();
    QNMd5(const QNMd5&) = delete;
    QNMd5& operator=(const QNMd5&) = delete;

    static constexpr std::size_t hashSize() { return 16; }
    static QNBytes hash(const QNBytes& data);
    static QNBytes hash(std::string_view data);

    void init();
    void update(const std::uint8_t* data, std::size_t size);
    void update(const QNBytes& data) { update(data.data(), data.size()); }
    QNBytes final();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
