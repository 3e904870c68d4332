/*
 * Switches a root process to the user and groups of the data folder's owner, then checks that the
 * switch cannot be undone.
 */
#include "tools/weblibd/DataOwner.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

void DataOwner::become(const std::string& dataDir)
{
    struct stat st { };
    if (::geteuid() != 0 || ::stat(dataDir.c_str(), &st) != 0 || st.st_uid == 0) {
        return;
    }
    const uid_t uid = st.st_uid;
    gid_t gid = st.st_gid;
    // The owner's primary group is preferred to the folder's group, which serves only when the uid
    // has no passwd entry.
    const struct passwd* user = ::getpwuid(uid);
    if (user) {
        gid = user->pw_gid;
    }
    const bool groupsSet = user ? ::initgroups(user->pw_name, gid) == 0 : ::setgroups(0, nullptr) == 0;
    // Groups go before the user: once the uid is dropped, the process may no longer change them.
    if (!groupsSet || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0) {
        throw std::runtime_error("cannot act as the owner (uid " + std::to_string(uid) + ") of " + dataDir + ": " +
                                 std::strerror(errno));
    }
    // A process that could become root again has not given root up.
    if (::setuid(0) == 0 || ::geteuid() != uid) {
        throw std::runtime_error("root's identity could not be given up");
    }
}
