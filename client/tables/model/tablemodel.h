// The table window's model, without a window: the rows of a table frame,
// the instants of the time columns, and the values a refresh reads, one
// slice per used database and time column.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/catalogue.h"
#include "data/instant.h"
#include "data/sample.h"
#include "data/session.h"
#include "video/model/picturecache.h"
#include "video/model/picturestrip.h"

// The debug log lines of the table window.
constexpr const char* kLogSelectTwice = "OnSelectFrame double entered, return";
constexpr const char* kLogSelectStart = "OnSelectFrame start";
constexpr const char* kLogSelectSame = "OnSelectFrame complete (LoadedFrame == fName)";
constexpr const char* kLogBeforeHeader = "Before DrawTimeHeader()";
constexpr const char* kLogSelectDone = "OnSelectFrame complete";
constexpr const char* kLogModifyDone = "Frame modify complete";

// Moves every reference to one database (0-based): "N%d: %s" with the
// database's number and the text from two characters after the first ':'.
void ApplyDatabaseOverride(std::vector<std::string>& references, int database);

// One item row of the table.
struct TableRow {
    std::string reference;
    bool found = false;  // the parameter is in the catalogue
    int database = -1;   // 0-based, from the reference
    std::string label;   // "N%d: %s" with the record's label; empty when not found
    std::string units;
};
std::vector<TableRow> TableRows(const ParamCatalogue& catalogue, const std::vector<std::string>& references);
// One bit per database 0..3 that an item reads from.
unsigned UsedDatabases(const std::vector<TableRow>& rows);

// A value cell after a refresh: a parameter the catalogue does not know
// leaves its cell as it was; otherwise the cell shows the value, or
// nothing when the sample is not current.
struct TableCell {
    bool set = false;
    std::string text;
};

class TableModel {
public:
    // columns: C, the time columns plus the unit column.
    explicit TableModel(int columns);
    ~TableModel();
    TableModel(const TableModel&) = delete;
    TableModel& operator=(const TableModel&) = delete;

    int Columns() const { return m_columns; }
    int TimeColumns() const { return m_columns - 1; }

    // The clock the instants are told in: UTC, or local time (the
    // default). The columns step in elapsed time from the first one's
    // epoch ms, so they pass through both runs of an hour the clock
    // repeats and over one it skips. A change of clock keeps the first
    // column's wall time, as the session's instants do.
    void SetUtc(bool utc);
    bool Utc() const { return m_utc; }
    Instant Start() const { return InstantOfEpochMs(m_startEpoch, m_utc); }
    void SetStart(const Instant& at) { m_startEpoch = EpochMsOf(at, m_utc); }
    void SetStartEpochMs(int64_t epochMs) { m_startEpoch = epochMs; }
    int64_t StartEpochMs() const { return m_startEpoch; }
    int32_t Period() const { return m_period; }
    void SetPeriod(int32_t ms) { m_period = ms; }
    // `steps` sample periods of elapsed time forwards (positive) or back.
    void Step(int steps);
    // The live start from now (epoch ms): the last time column 30 s before it.
    void SetLive(int64_t nowEpochMs);
    int64_t ColumnEpochMs(int column) const { return m_startEpoch + static_cast<int64_t>(column) * m_period; }
    Instant ColumnTime(int column) const { return InstantOfEpochMs(ColumnEpochMs(column), m_utc); }
    // "hh:mm:ss.mmm" of every time column, with the zone's offset after it
    // where the hour repeats ("02:30:00.000 +02", then "+01").
    std::vector<std::string> TimeHeader() const;

    void SetRows(std::vector<TableRow> rows);
    const std::vector<TableRow>& Rows() const { return m_rows; }

    // Reads the values of every time column: one slice per used database
    // and column (by its UTC instant, which names either run of a repeated
    // hour), every item's value from that column's slice.
    void ReadValues(const DataSession& session);
    // cells[k][i]: item k, time column i.
    const std::vector<std::vector<TableCell>>& Cells() const { return m_cells; }
    // Slices the last ReadValues read.
    int SliceReads() const { return m_sliceReads; }

private:
    int m_columns;
    bool m_utc = false;
    int64_t m_startEpoch = EpochMsOf(Instant(), false);
    int32_t m_period = 250;
    std::vector<TableRow> m_rows;
    std::vector<std::vector<TableCell>> m_cells;
    Slice m_slice;
    int m_sliceReads = 0;
};

// Fills the picture strip of a table window stripWidth pixels wide over the
// window's time columns: the slots of TableStripSlots, each with the
// picture of the database at its instant scaled to (slot width - 2) x 132
// (decoded only when not kept in the cache), its status word and instant;
// the strip ends after the last slot. buffer receives each sample read.
// Returns the number of pictures read.
int FillTableStrip(const DataSession& session, int database, int stripWidth, const TableModel& model,
                   PictureStrip& strip, SampleBuffer& buffer, PictureCache& cache);
