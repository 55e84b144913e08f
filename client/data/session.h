// What the data access reads from: the four database handles, the GMT flag
// and the current catalogue. One instance lives in the application state;
// worker threads read it while the GUI thread may reconnect.
#pragma once

#include <atomic>
#include <memory>

#include "data/catalogue.h"
#include "data/databases.h"
#include "dvrdb.h"

class DataSession {
public:
    DataSession();

    DbHandle Handle(int database) const;
    void SetHandle(int database, DbHandle handle);
    // Read at every read: a dialog may switch it while a worker reads.
    bool Gmt() const { return m_gmtSource->load(); }
    void SetGmt(bool on) { m_gmt.store(on); }

    // What a worker job reads from: the handles and the catalogue as they
    // are now, with the live GMT flag of this session. A reconnection later
    // does not change the snapshot (its stale handles then read nothing).
    std::unique_ptr<DataSession> Snapshot() const;

    // The catalogue as it is now. A reader keeps the snapshot it took for
    // as long as it uses records of it; a rebuild publishes a new one and
    // never changes a published catalogue.
    std::shared_ptr<const ParamCatalogue> Catalogue() const;
    void LoadCatalogue();
    // Replaces the catalogue by a changed copy (the density units of the
    // trend bands). Called on the user-interface thread only, as the
    // rebuild is.
    void PublishCatalogue(std::shared_ptr<const ParamCatalogue> catalogue);

    // Closes the four databases and opens them again from the paths.
    void Reconnect(const char* const paths[kDatabases]);
    void CloseAllDatabases();

private:
    std::atomic<DbHandle> m_handles[4];
    std::atomic<bool> m_gmt{false};
    const std::atomic<bool>* m_gmtSource = &m_gmt;
    std::shared_ptr<const ParamCatalogue> m_catalogue;
};
