/*
 * Creates a uniquely named folder under TMPDIR, or /tmp when that is unset or empty, and deletes
 * it on destruction.
 */
#include "tests/support/ScopedTempDir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

ScopedTempDir::ScopedTempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vellum-test-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    // mkdtemp has replaced the X's in place, so pattern now holds the real name.
    m_path = pattern;
}

ScopedTempDir::~ScopedTempDir()
{
    // Taking an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string ScopedTempDir::file(const std::string& name) const
{
    return m_path + "/" + name;
}
