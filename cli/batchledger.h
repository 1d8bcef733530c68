#pragma once

#include "cli/batchresults.h"
#include "cli/batchvalues.h"
#include "cli/pool.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace tavo::cli {

// Where a batch takes its values from and keeps its record: a results file
// beside the values it gives (one station), or a pool in a database shared
// by a line of stations. Every record it takes is durable (synced, or
// committed) before it returns.
class BatchLedger {
public:
    // The ledger itself failed: the results file could not be written, the
    // database went away. The batch ends with the code.
    struct Failure {
        int code = 0;
        QString why;
    };
    // What the ledger holds of a tag: its last record, programmed or
    // unsettled, and whether this station made it.
    struct TagState {
        BatchRecord record;
        QString station; // empty in a results file
        bool ours = true;
    };
    // Why the batch is done: no value is left to give and none is held (the
    // code 0), or a counter would run past its width (a usage error).
    struct Done {
        int code = 0;
        QString why;
    };

    virtual ~BatchLedger() = default;

    // The values held for tags that may come back, told at start.
    virtual QList<BatchRecord> held(std::optional<Failure> *failed) = 0;
    virtual std::optional<TagState> tagState(const TagIdentity &tag, std::optional<Failure> *failed) = 0;
    // None while a value is left to give, or held for a tag.
    virtual std::optional<Done> done(std::optional<Failure> *failed) = 0;
    // The next value, claimed for the tag with its pending record; none when
    // no value is left (a counter past its width says so in why), or when the
    // claim could not be kept (failed).
    virtual std::optional<QString> claim(const TagIdentity &tag, const QString &time, QString *why,
                                         std::optional<Failure> *failed) = 0;
    // A value's outcome for the tag it was claimed or held for.
    virtual bool record(const BatchRecord &r, std::optional<Failure> *failed) = 0;
    // The station the records name; empty for a results file.
    virtual QString station() const { return {}; }
    virtual void setStation(const QString &) {}
};

// A results file and the values a batch gives from a file or a counter.
std::unique_ptr<BatchLedger> fileLedger(ResultsFile results, BatchValues values, const QString &path);
// A pool, as this station uses it.
std::unique_ptr<BatchLedger> poolLedger(Pool pool, const QString &page);

} // namespace tavo::cli
