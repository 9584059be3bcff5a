#include "server/core/PqLibrary.h"

#include <dlfcn.h>

namespace server::store {

namespace {

constexpr const char* kSoname = "libpq.so.5";

struct Opened {
    PqApi api{};
    bool ok = false;
    std::string error;
};

template <typename Fn>
bool Resolve(void* lib, const char* name, Fn& to, std::string& error) {
    void* sym = dlsym(lib, name);
    if (!sym) {
        error = std::string(kSoname) + " has no " + name;
        return false;
    }
    to = reinterpret_cast<Fn>(sym);
    return true;
}

Opened Open() {
    Opened o;
    void* lib = dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* why = dlerror();
        o.error = "cannot load " + std::string(kSoname) +
                  " (PostgreSQL's client library): " + (why ? why : "unknown error");
        return o;
    }
    PqApi& a = o.api;
    std::string& e = o.error;
    o.ok = Resolve(lib, "PQclear", a.clear, e) &&
           Resolve(lib, "PQconnectdbParams", a.connectdbParams, e) &&
           Resolve(lib, "PQconninfoFree", a.conninfoFree, e) &&
           Resolve(lib, "PQconninfoParse", a.conninfoParse, e) &&
           Resolve(lib, "PQenterPipelineMode", a.enterPipelineMode, e) &&
           Resolve(lib, "PQerrorMessage", a.errorMessage, e) && Resolve(lib, "PQexec", a.exec, e) &&
           Resolve(lib, "PQexitPipelineMode", a.exitPipelineMode, e) &&
           Resolve(lib, "PQfinish", a.finish, e) && Resolve(lib, "PQfreemem", a.freemem, e) &&
           Resolve(lib, "PQgetResult", a.getResult, e) &&
           Resolve(lib, "PQgetisnull", a.getisnull, e) &&
           Resolve(lib, "PQgetlength", a.getlength, e) &&
           Resolve(lib, "PQgetvalue", a.getvalue, e) && Resolve(lib, "PQnfields", a.nfields, e) &&
           Resolve(lib, "PQntuples", a.ntuples, e) &&
           Resolve(lib, "PQpipelineStatus", a.pipelineStatus, e) &&
           Resolve(lib, "PQpipelineSync", a.pipelineSync, e) &&
           Resolve(lib, "PQresultErrorField", a.resultErrorField, e) &&
           Resolve(lib, "PQresultErrorMessage", a.resultErrorMessage, e) &&
           Resolve(lib, "PQresultStatus", a.resultStatus, e) &&
           Resolve(lib, "PQsendPrepare", a.sendPrepare, e) &&
           Resolve(lib, "PQsendQueryParams", a.sendQueryParams, e) &&
           Resolve(lib, "PQsendQueryPrepared", a.sendQueryPrepared, e) &&
           Resolve(lib, "PQsetNoticeProcessor", a.setNoticeProcessor, e) &&
           Resolve(lib, "PQsocket", a.socket, e) && Resolve(lib, "PQstatus", a.status, e) &&
           Resolve(lib, "PQtransactionStatus", a.transactionStatus, e);
    return o;
}

const Opened& Opening() {
    static const Opened opened = Open();  // once, whichever thread asks first
    return opened;
}

}  // namespace

const PqApi* Pq() {
    const Opened& o = Opening();
    return o.ok ? &o.api : nullptr;
}

const std::string& PqError() {
    return Opening().error;
}

}  // namespace server::store
