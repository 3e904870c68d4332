/*
 * Reads, writes and deletes one secret per library through libsecret's blocking calls. Lookup,
 * Store and Clear each go through IsAvailable first, so an empty ID or an unusable keyring ends
 * them before an item is touched. GLib errors are freed on the spot and reach the caller just as
 * nullopt, false or, from Clear, nothing.
 */
#include "database/AccessCodeKeyring.h"

#include <libsecret/secret.h>

#include <cstdlib>

#include "common/CustomFile.h"

namespace {

constexpr const char* kAttribute = "library_id";

// One schema for the process's lifetime; items are told apart by the library ID alone.
const SecretSchema* schema()
{
    static const std::string name = CustomFile::GetProductIdentifier() + ".AccessCode";
    // Built once on first use, which C++ makes thread-safe, and kept without an unref because
    // later calls use the same pointer.
    static SecretSchema* const made =
        secret_schema_new(name.c_str(), SECRET_SCHEMA_NONE, kAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr);
    return made;
}

bool sessionBusNamed()
{
    // Without an address GLib would try to start a bus of its own (dbus-launch): never here.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return address && *address;
}

} // namespace

bool AccessCodeKeyring::IsAvailable()
{
    if (!sessionBusNamed())
        return false;
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (!service) {
        g_clear_error(&error);
        return false;
    }
    // A missing or locked default keyring would make libsecret prompt the user: use the fallback.
    SecretCollection* collection =
        secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    // Also right when no error was set: a missing default collection gives null without one, and
    // g_clear_error accepts that.
    g_clear_error(&error);
    const bool usable = collection && !secret_collection_get_locked(collection);
    if (collection)
        g_object_unref(collection);
    g_object_unref(service);
    return usable;
}

std::optional<std::string> AccessCodeKeyring::Lookup(const std::string& libraryId)
{
    if (libraryId.empty() || !IsAvailable())
        return std::nullopt;
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, kAttribute, libraryId.c_str(), nullptr);
    g_clear_error(&error);
    if (!secret)
        return std::nullopt;
    // Copied before the free, because the returned buffer has to go back to libsecret through
    // secret_password_free.
    std::string code(secret);
    secret_password_free(secret);
    return code;
}

bool AccessCodeKeyring::Store(const std::string& libraryId, const std::string& accessCode)
{
    if (libraryId.empty() || !IsAvailable())
        return false;
    const std::string label = "Vellum Desktop access code (library " + libraryId + ")";
    GError* error = nullptr;
    // An item with the same library ID is updated rather than duplicated, so a new code needs no
    // Clear first. The last nullptr ends the attribute list.
    const gboolean stored =
        secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), accessCode.c_str(), nullptr,
                                   &error, kAttribute, libraryId.c_str(), nullptr);
    g_clear_error(&error);
    return stored;
}

void AccessCodeKeyring::Clear(const std::string& libraryId)
{
    if (libraryId.empty() || !IsAvailable())
        return;
    GError* error = nullptr;
    secret_password_clear_sync(schema(), nullptr, &error, kAttribute, libraryId.c_str(), nullptr);
    g_clear_error(&error);
}
