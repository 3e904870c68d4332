/*
 * Looks up one update_manifest row by program and OS and copies it into the answer, returning
 * early with its own status when the program name is unusable or no row fits.
 */
#include "tools/weblibd/VersionMessage.h"

#include "tools/weblibd/FormParams.h"
#include "tools/weblibd/MessageContext.h"
#include "sqlite/SqliteStatement.h"
#include "tools/weblibd/WebLibDatabase.h"
#include "common/WebLibVocabulary.h"

namespace weblibd {

XmlAnswer VersionMessage::answer(MessageContext& ctx)
{
    XmlAnswer answer("GetVersion");
    std::string program = ctx.params.value("Program");
    if (program.empty() || program.size() > 256) {
        answer.setStatus(WebLibStatus::kInvalidParam, "Program missing");
        return answer;
    }
    // The expression os = '*' is 0 for an exact row and 1 for the wildcard, so the exact row sorts
    // first. With rows for "Win" and "*", a request for "Win" gets its own row and one for "Mac"
    // gets "*".
    sqlite::SqliteStatement select(ctx.db.connection(),
                                   "SELECT version, download_url, refer_url, force_update FROM update_manifest"
                                   " WHERE program = ? AND os IN (?, '*') ORDER BY os = '*' LIMIT 1");
    select.bind(1, program).bind(2, ctx.params.value("OS"));
    if (!select.step()) {
        answer.setStatus(WebLibStatus::kNotFound, "no update information for this program");
        return answer;
    }
    // The update check reads these values as they are, without decoding.
    answer.raw("Version", select.textAt(0));
    answer.raw("DownloadURL", select.textAt(1));
    answer.raw("ReferURL", select.textAt(2));
    answer.raw("ForceUpdate", select.int64At(3) ? "true" : "false");
    answer.setStatus(WebLibStatus::kGetVersionOk, "success");
    return answer;
}

} // namespace weblibd
