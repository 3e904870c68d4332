#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/VLAccountInfo.h"
#include "protocol/VLDTO.h"
#include "protocol/VLDTOGetContents.h"
#include "protocol/VLDTOGetContentsInfo.h"
#include "protocol/VLDTOGetLabel.h"
#include "protocol/VLDTOGetSales.h"
#include "protocol/VLDTOSetContents.h"
#include "protocol/VLDTOSetLabel.h"
#include "protocol/VLDTOUpdateContents.h"
#include "protocol/VLDTOUpdateContentsLabel.h"
#include "protocol/VLDTOUpdateLabel.h"
#include "protocol/VLEntityContentsLabel.h"
#include "protocol/VLPRMSetContents.h"
#include "database/VellumDB_contentsinfotable.h"
#include "database/VellumDB_contentstable.h"
#include "database/VellumDB_labeltable.h"

class VellumDBTransaction;

// The calls through which the application talks to the web library. Each reads the account
// from the identity database, sends one message synchronously (worker threads only) and returns
// the answer, or the "ConnectionError" envelope; none raises for a refused or failed message
// (the answer's status tells). Calls that apply an answer to the library database raise that
// database's errors.
class VLServerConnectionWrapper final {
public:
    // "lid", "aid" and "ac" of the identity database; absent values read as "".
    static VLAccountInfo getUserAccountInfo();
    // True exactly when the setting "debug_mode" is "1".
    static bool isAccessStaging();

    // One page (50 contents) of the contents list since the date.
    static std::shared_ptr<VLDTO> GetServerContentsList(const std::optional<std::string>& lastSyncDate, int offset);
    static std::shared_ptr<VLDTO> GetServerLabelList(const std::optional<std::string>& lastSyncDate);
    static std::shared_ptr<VLDTO> GetServerSalesList(const std::optional<std::string>& lastSyncDate);

    // Sends one new label (nothing, and nullptr, for the trash label).
    static std::shared_ptr<VLDTO> SetLabel(const VellumDB_labeltable& row);
    // Sends the labels but the trash label as one SetLabel list; nullptr when none remains.
    static std::shared_ptr<VLDTO> SetLabelWithList(const std::vector<VellumDB_labeltable>& rows);
    // Sends every label of the list (the trash label too) as UpdateLabel.
    static std::shared_ptr<VLDTO> UpdateLabelWithList(const std::vector<VellumDB_labeltable>& rows);
    // Sends the assignments; nullptr when there are none. When the server did not take the
    // message (no connection, an error page), they wait in the offline queue.
    static std::shared_ptr<VLDTO> UpdateContentsLabel(const std::vector<VLEntityContentsLabel>& assignments);
    // Sends every queued assignment in one message; those that did not reach the server wait
    // for the next flush, unless the content was filed again meanwhile.
    static std::shared_ptr<VLDTO> OfflineUpdateContentsLabel();

    // Registers contents. On "10000" every sent record's row gets registerd = 1 (and, when asked,
    // GetContentsInfo is applied for it); every refused record's row gets registerd = 0.
    static std::shared_ptr<VLDTO> SetContents(VLPRMSetContents params, bool withGetContentsInfo);
    // Only the exchange of SetContents, for contents that have no row yet (a registration writes
    // its rows after the server has accepted them).
    static std::shared_ptr<VLDTO> AnnounceContents(const VLPRMSetContents& params);
    // Fetches the store's record of a publication and applies it to every row of that contents
    // ID, in one transaction. Raises "ダウンロードエラー" when the server names a type this
    // application cannot open (the row is then marked deleted).
    static std::shared_ptr<VLDTO> GetContentsInfo(const std::string& contentsId);
    // Only the exchange of GetContentsInfo: the answer, applied to nothing yet; as the stored
    // identity, or as the given account.
    static std::shared_ptr<VLDTO> FetchContentsInfo(const std::string& contentsId);
    static std::shared_ptr<VLDTO> FetchContentsInfo(const std::string& contentsId, const VLAccountInfo& account);
    // Applies a GetContentsInfo answer (a "11100" one; any other changes nothing) to every row of
    // that contents ID inside the caller's transaction. Returns false when the server names a type
    // this application cannot open: the rows are then marked deleted, and the caller commits and
    // raises with RaiseUnsupportedContents().
    static bool ApplyContentsInfo(VellumDBTransaction& transaction, const std::string& contentsId,
                                  const std::shared_ptr<VLDTO>& answer);
    // Raises "ダウンロードエラー" for a content of a type this application cannot open.
    [[noreturn]] static void RaiseUnsupportedContents();
    // Reports last access, last change and deletion of one content; queues the change when the
    // server did not take the message (no connection, an error page, a refusal of the message).
    static std::shared_ptr<VLDTO> UpdateContents(const VellumDB_contentstable& row,
                                                 const VellumDB_contentsinfotable& info);
    // Sends every queued change in one message (nothing when the queue is empty). An entry
    // leaves the queue only when the server's UpdateContents answer accepted its record and the
    // entry was not changed again meanwhile; every other entry is sent again by the next flush.
    static std::shared_ptr<VLDTO> OfflineUpdateContents();
    // Sends the offline queues: the queued content changes, the label changes the server has
    // not accepted yet, then the queued filings of contents under labels.
    static void SendOfflineLog();

    // A label row changed here stays registerd = 0 until the server accepted it. These two send
    // such changes and record what the server took.
    //
    // Sends every label of the database with registerd = 0 (the trash label aside), oldest
    // change first, as one SetLabel list and marks what was accepted. nullptr when none waits.
    static std::shared_ptr<VLDTO> SendUnregisteredLabels(const std::string& libraryDBPath);
    // Sets registerd = 1 on the sent label rows the answer accepted (a SetLabel or UpdateLabel
    // answer of a success status, the label not among its error records), each only while the
    // row still holds what was sent: a label changed again meanwhile waits for its next message.
    static void MarkLabelsRegistered(const std::string& libraryDBPath, const std::vector<VellumDB_labeltable>& sent,
                                     const std::shared_ptr<VLDTO>& answer);

    // The label rows as the protocol's label records.
    static VLEntityLabel toEntity(const VellumDB_labeltable& row, bool withDeleteFlag);
};
