/*
 * Keeps the four database handles as atomics and the catalogue as an atomically swapped shared
 * pointer, so workers read both while the interface thread closes, reopens or republishes.
 * Snapshot copies the handles and catalogue but shares the original's GMT flag through
 * m_gmtSource.
 */
#include "data/session.h"

DataSession::DataSession() : m_catalogue(std::make_shared<ParamCatalogue>()) {
    for (auto& h : m_handles) h.store(DB_INVALID_HANDLE);
}

DbHandle DataSession::Handle(int database) const {
    return IsDatabase(database) ? m_handles[database].load() : DB_INVALID_HANDLE;
}

void DataSession::SetHandle(int database, DbHandle handle) {
    if (IsDatabase(database)) m_handles[database].store(handle);
}

std::unique_ptr<DataSession> DataSession::Snapshot() const {
    auto copy = std::make_unique<DataSession>();
    for (int i = 0; i < kDatabases; ++i) copy->m_handles[i].store(Handle(i));
    std::atomic_store(&copy->m_catalogue, Catalogue());
    // The copy reads this session's flag, so SetGmt on the copy changes nothing its Gmt returns.
    copy->m_gmtSource = m_gmtSource;
    return copy;
}

std::shared_ptr<const ParamCatalogue> DataSession::Catalogue() const { return std::atomic_load(&m_catalogue); }

void DataSession::LoadCatalogue() {
    DbHandle h[4];
    for (int i = 0; i < kDatabases; ++i) h[i] = Handle(i);
    std::shared_ptr<const ParamCatalogue> fresh = BuildCatalogue(h);
    std::atomic_store(&m_catalogue, fresh);
}

void DataSession::PublishCatalogue(std::shared_ptr<const ParamCatalogue> catalogue) {
    if (catalogue) std::atomic_store(&m_catalogue, std::move(catalogue));
}

void DataSession::CloseAllDatabases() {
    for (auto& h : m_handles) {
        // Exchanging first means each handle is closed by one caller only.
        DbHandle old = h.exchange(DB_INVALID_HANDLE);
        if (old != DB_INVALID_HANDLE) dbCloseDatabase(old);
    }
}

void DataSession::Reconnect(const char* const paths[4]) {
    CloseAllDatabases();
    // A null path opens the empty path; the catalogue is rebuilt from whatever handles result.
    for (int i = 0; i < kDatabases; ++i) m_handles[i].store(dbOpenDatabase(paths[i] ? paths[i] : "", 1, 1));
    LoadCatalogue();
}
