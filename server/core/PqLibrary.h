#pragma once

#include <libpq-fe.h>

#include <string>

namespace server::store {

/// libpq, opened with dlopen the first time a PostgreSQL store is asked for, rather than
/// linked: the embedded server only ever uses SQLite, and a linked libpq (with its TLS, LDAP
/// and Kerberos) was mapped and relocated before the game's first frame. Only the calls the
/// store makes are here, each typed by libpq's own declaration.
///
/// Thread contract: any thread. The library is opened once per process and never closed.
struct PqApi {
    decltype(&::PQclear) clear;
    decltype(&::PQconnectdbParams) connectdbParams;
    decltype(&::PQconninfoFree) conninfoFree;
    decltype(&::PQconninfoParse) conninfoParse;
    decltype(&::PQenterPipelineMode) enterPipelineMode;
    decltype(&::PQerrorMessage) errorMessage;
    decltype(&::PQexec) exec;
    decltype(&::PQexitPipelineMode) exitPipelineMode;
    decltype(&::PQfinish) finish;
    decltype(&::PQfreemem) freemem;
    decltype(&::PQgetResult) getResult;
    decltype(&::PQgetisnull) getisnull;
    decltype(&::PQgetlength) getlength;
    decltype(&::PQgetvalue) getvalue;
    decltype(&::PQnfields) nfields;
    decltype(&::PQntuples) ntuples;
    decltype(&::PQpipelineStatus) pipelineStatus;
    decltype(&::PQpipelineSync) pipelineSync;
    decltype(&::PQresultErrorField) resultErrorField;
    decltype(&::PQresultErrorMessage) resultErrorMessage;
    decltype(&::PQresultStatus) resultStatus;
    decltype(&::PQsendPrepare) sendPrepare;
    decltype(&::PQsendQueryParams) sendQueryParams;
    decltype(&::PQsendQueryPrepared) sendQueryPrepared;
    decltype(&::PQsetNoticeProcessor) setNoticeProcessor;
    decltype(&::PQsocket) socket;
    decltype(&::PQstatus) status;
    decltype(&::PQtransactionStatus) transactionStatus;
};

/// The opened library, opened here on first use. Null when it cannot be (libpq is not
/// installed, or lacks a call): PqError() says why.
const PqApi* Pq();
const std::string& PqError();

}  // namespace server::store
