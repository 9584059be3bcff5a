/*
 * Opens the system's libpq at run time and fills a table of function pointers that the PostgreSQL
 * store calls through. Pq and PqError both go through Opening, so whichever is called first does
 * the loading and both report on that one attempt. The outcome is fixed for the life of the
 * process: either a complete table or an error text.
 */
#include "server/core/PqLibrary.h"

#include "engine/services/common/SharedLibrary.h"

namespace server::store {

namespace {

constexpr const char* kSoname = "libpq.so.5";

struct Opened {
    PqApi api{};
    bool ok = false;
    std::string error;
};

Opened Open() {
    Opened o;
    auto lib = engine::SharedLibrary::Open(kSoname, "PostgreSQL's client library");
    if (!lib) {
        o.error = lib.error();
        return o;
    }
    PqApi& a = o.api;
    // The chain stops at the first name that does not resolve, leaving the later pointers null
    // from the value-initialised table. One missing call therefore makes the whole library
    // unusable, and the error is read straight after that failure.
    o.ok = lib.Resolve("PQclear", a.clear) && lib.Resolve("PQconnectdbParams", a.connectdbParams) &&
           lib.Resolve("PQconninfoFree", a.conninfoFree) &&
           lib.Resolve("PQconninfoParse", a.conninfoParse) &&
           lib.Resolve("PQenterPipelineMode", a.enterPipelineMode) &&
           lib.Resolve("PQerrorMessage", a.errorMessage) && lib.Resolve("PQexec", a.exec) &&
           lib.Resolve("PQexitPipelineMode", a.exitPipelineMode) &&
           lib.Resolve("PQfinish", a.finish) && lib.Resolve("PQfreemem", a.freemem) &&
           lib.Resolve("PQgetResult", a.getResult) && lib.Resolve("PQgetisnull", a.getisnull) &&
           lib.Resolve("PQgetlength", a.getlength) && lib.Resolve("PQgetvalue", a.getvalue) &&
           lib.Resolve("PQnfields", a.nfields) && lib.Resolve("PQntuples", a.ntuples) &&
           lib.Resolve("PQpipelineStatus", a.pipelineStatus) &&
           lib.Resolve("PQpipelineSync", a.pipelineSync) &&
           lib.Resolve("PQresultErrorField", a.resultErrorField) &&
           lib.Resolve("PQresultErrorMessage", a.resultErrorMessage) &&
           lib.Resolve("PQresultStatus", a.resultStatus) &&
           lib.Resolve("PQsendPrepare", a.sendPrepare) &&
           lib.Resolve("PQsendQueryParams", a.sendQueryParams) &&
           lib.Resolve("PQsendQueryPrepared", a.sendQueryPrepared) &&
           lib.Resolve("PQsetNoticeProcessor", a.setNoticeProcessor) &&
           lib.Resolve("PQsocket", a.socket) && lib.Resolve("PQstatus", a.status) &&
           lib.Resolve("PQtransactionStatus", a.transactionStatus);
    if (!o.ok) o.error = lib.error();
    return o;
}

const Opened& Opening() {
    // A failed attempt is kept as well, so installing libpq later has no effect until the process
    // restarts.
    static const Opened opened = Open();  // once, whichever thread asks first
    return opened;
}

}  // namespace

const PqApi* Pq() {
    const Opened& o = Opening();
    // A partly filled table is never handed out. The pointer refers to the static, so callers may
    // keep it.
    return o.ok ? &o.api : nullptr;
}

const std::string& PqError() {
    return Opening().error;
}

}  // namespace server::store
