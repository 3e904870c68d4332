/*
 * Handles both label registration messages with one routine that differs by a flag.
 * RecordList::forEach calls the lambda for the numbered records; the lambda reads the fields,
 * checks them, and either returns a refusal or writes the label through LabelTable::upsert. The
 * resulting tally then selects the final status.
 */
#include "tools/weblibd/LabelRegistrationMessage.h"

#include "tools/weblibd/FormParams.h"
#include "tools/weblibd/LabelTable.h"
#include "tools/weblibd/MessageContext.h"
#include "tools/weblibd/RecordList.h"
#include "tools/weblibd/ServerClock.h"
#include "tools/weblibd/Validation.h"
#include "tools/weblibd/WebLibDatabase.h"
#include "common/WebLibVocabulary.h"

namespace weblibd {

XmlAnswer LabelRegistrationMessage::setLabel(MessageContext& ctx)
{
    return answer(ctx, false);
}

XmlAnswer LabelRegistrationMessage::updateLabel(MessageContext& ctx)
{
    return answer(ctx, true);
}

XmlAnswer LabelRegistrationMessage::answer(MessageContext& ctx, bool isUpdate)
{
    XmlAnswer answer(isUpdate ? "UpdateLabel" : "SetLabel");
    sqlite::SqliteConnection& db = ctx.db.connection();
    // Read once, so the labels of one message share the same change time.
    std::int64_t now = ctx.clock.now();
    const auto tally = RecordList::forEach(ctx.params, answer, [&](int n) -> std::optional<RecordList::Refusal> {
        std::string labelId = ctx.params.indexed("LabelID", n);
        // "LabelID<n>" takes precedence; "ID<n>" counts only when the former is absent or empty.
        if (labelId.empty()) {
            labelId = ctx.params.indexed("ID", n);
        }
        std::optional<std::string> name = ctx.params.get("Name" + std::to_string(n));
        // An empty name is treated as not given, so an update cannot blank a stored name: "Name1="
        // keeps the old one.
        if (name && name->empty()) {
            name.reset();
        }
        std::string lastModify = ctx.params.indexed("LastModify", n);
        bool badFlag = false;
        std::optional<bool> deleted = RecordList::flag(ctx.params.indexed("Delete", n), badFlag);

        const char* status = WebLibStatus::kInvalidParam;
        const char* problem = nullptr;
        if (!Validation::isIdentifier(labelId, 64)) {
            problem = "malformed or missing label ID";
        } else if (badFlag || !RecordList::isRawText(lastModify) || (name && !Validation::isFreeText(*name, 1024))) {
            // The name is checked only if there is one; whether it may be missing is decided in
            // the next branch.
            problem = "malformed label";
        } else if (!name && (!isUpdate || !LabelTable::exists(db, ctx.auth.userId, labelId))) {
            // SetLabel is refused here without a query. UpdateLabel looks the label up only when
            // the name is missing, so an update that carries a name can create the label.
            problem = isUpdate ? "unknown label" : "label name missing";
            status = isUpdate ? WebLibStatus::kNotFound : WebLibStatus::kInvalidParam;
        }
        if (problem)
            return RecordList::Refusal{"LabelID", labelId, status, problem};
        std::optional<std::string> modify;
        // An empty date becomes an absent one, which makes upsert() keep the stored date.
        if (!lastModify.empty()) {
            modify = lastModify;
        }
        LabelTable::upsert(db, ctx.auth.userId, labelId, name, modify, deleted, now);
        return std::nullopt;
    });
    // Without a tally there is nothing to sum up, and the answer goes out as forEach left it.
    if (!tally)
        return answer;
    const bool refused = tally->refused > 0;
    const char* ok = isUpdate ? WebLibStatus::kUpdateLabelOk : WebLibStatus::kSetLabelOk;
    const char* some = isUpdate ? WebLibStatus::kUpdateLabelSomeRefused : WebLibStatus::kSetLabelSomeRefused;
    answer.setStatus(refused ? some : ok, refused ? "some labels were refused" : "success");
    return answer;
}

} // namespace weblibd
