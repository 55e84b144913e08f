/*
 * Builds table rows from parameter references and the catalogue, and holds the table's time window
 * as the epoch ms of its first column, moved by whole periods. ReadValues samples each used
 * database at each column's UTC instant into shared buffers and fills the cell texts.
 * FillTableStrip reads pictures at the slots worked out from the model's start, period and clock.
 */
#include "tables/model/tablemodel.h"

#include <cstdio>
#include <cstring>

#include "tables/model/tablelayout.h"

void ApplyDatabaseOverride(std::vector<std::string>& references, int database) {
    // A negative database leaves the references as they are. Otherwise the name is the text two
    // characters past the colon. It is the whole reference when there is no colon, and empty when
    // the colon is the last character.
    if (database < 0) return;
    for (std::string& ref : references) {
        const size_t colon = ref.find(':');
        const std::string name = colon == std::string::npos ? ref : colon + 2 <= ref.size() ? ref.substr(colon + 2) : "";
        ref = MakeParameterRef(database + 1, name.c_str());
    }
}

std::vector<TableRow> TableRows(const ParamCatalogue& catalogue, const std::vector<std::string>& references) {
    std::vector<TableRow> rows;
    for (const std::string& ref : references) {
        TableRow row;
        row.reference = ref;
        row.database = ParameterNumber(ref.c_str());
        // A reference that is not in the catalogue still gets a row, so the rows stay one per
        // reference, but its label and units are not filled in.
        if (const ParamRecord* r = FindCatalogueEntry(catalogue, ref.c_str())) {
            row.found = true;
            char buf[96];
            std::snprintf(buf, sizeof buf, "N%d: %s", row.database + 1, r->label);
            row.label = buf;
            row.units = r->units;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

unsigned UsedDatabases(const std::vector<TableRow>& rows) {
    unsigned mask = 0;
    for (const TableRow& r : rows)
        if (IsDatabase(r.database)) mask |= 1u << r.database;
    return mask;
}

TableModel::TableModel(int columns) : m_columns(columns < 2 ? 2 : columns) {}

TableModel::~TableModel() = default;

void TableModel::SetUtc(bool utc) {
    if (utc == m_utc) return;
    const Instant start = Start();
    m_utc = utc;
    SetStart(start);
}

void TableModel::Step(int steps) { m_startEpoch += static_cast<int64_t>(steps) * m_period; }

// The last time column lands 30 s before now: 10 columns of 1000 ms start (10 - 2) * 1000 + 30000
// = 38000 ms back.
void TableModel::SetLive(int64_t nowEpochMs) { m_startEpoch = nowEpochMs - LiveTableSpanMs(m_columns, m_period); }

std::vector<std::string> TableModel::TimeHeader() const {
    std::vector<std::string> texts;
    for (int i = 0; i < TimeColumns(); ++i) texts.push_back(ColumnHeaderText(ColumnEpochMs(i), m_utc));
    return texts;
}

void TableModel::SetRows(std::vector<TableRow> rows) {
    m_rows = std::move(rows);
    // Every cell is reset whenever the rows change, so ReadValues can index all rows by all time
    // columns.
    m_cells.assign(m_rows.size(), std::vector<TableCell>(static_cast<size_t>(TimeColumns())));
}

void TableModel::ReadValues(const DataSession& session) {
    m_sliceReads = 0;
    // Each item's parameter, looked up once per refresh in the catalogue
    // of the moment; its value is prepared on the first column's sample and
    // its text kept while the value does not change.
    const std::shared_ptr<const ParamCatalogue> catalogue = session.Catalogue();
    struct Item {
        const ParamRecord* record;
        PreparedValue value;
        DecodedValue last;
        std::string text;
    };
    std::vector<Item> items;
    for (const TableRow& row : m_rows) {
        Item item{FindCatalogueEntry(*catalogue, row.reference.c_str()), PreparedValue(), DecodedValue(), std::string()};
        item.last.type = -1;
        items.push_back(std::move(item));
    }
    const unsigned used = UsedDatabases(m_rows);
    for (int i = 0; i < TimeColumns(); ++i) {
        // Columns are read at their UTC instant, so columns across a clock change still sample the
        // elapsed moment they stand for.
        const Instant at = InstantOfEpochMs(ColumnEpochMs(i), true);
        for (int d = 0; d < kDatabases; ++d) {
            if (!(used & (1u << d))) continue;
            ReadSampleUtc(session.Handle(d), at, m_slice.buffers[d]);
            ++m_sliceReads;
        }
        for (size_t k = 0; k < m_rows.size(); ++k) {
            TableCell& cell = m_cells[k][static_cast<size_t>(i)];
            Item& item = items[k];
            cell.set = item.record != nullptr;
            if (!cell.set) continue;
            // As ReadValue reads the item from its database's sample.
            const int d = m_rows[k].database;
            // A found parameter whose database sample is not current shows empty text.
            if (!IsDatabase(d) || !IsCurrent(StatusWord(m_slice.buffers[d]))) {
                cell.text.clear();
                continue;
            }
            const SampleSection& third = m_slice.buffers[d].section[2];
            // The value is prepared again at the first column and until one has been decoded,
            // which a type of -1 marks.
            if (i == 0 || item.last.type == -1) item.value = PreparedValue(third, item.record->progId);
            const DecodedValue v = item.value.Decode(third);
            // Formatting runs only when the decoded type or bytes change, so a steady value is
            // formatted once per refresh.
            if (v.type != item.last.type || std::memcmp(v.bytes, item.last.bytes, sizeof v.bytes) != 0) {
                item.value.Format(v, item.text);
                item.last = v;
            }
            cell.text = item.text;
        }
    }
}

int FillTableStrip(const DataSession& session, int database, int stripWidth, const TableModel& model,
                   PictureStrip& strip, SampleBuffer& buffer, PictureCache& cache) {
    const std::vector<StripSlot> slots =
        TableStripSlotsFrom(stripWidth, model.Columns(), model.Period(), model.StartEpochMs(), model.Utc());
    int j = 0;
    for (const StripSlot& slot : slots) {
        strip.Place(j, slot.left, slot.width);
        std::shared_ptr<const ShownPicture> p;
        // The picture is fitted inside a one-pixel margin at 132 pixels high. A slot of 2 pixels
        // or less only reads the sample, so its status still shows.
        if (slot.width - 2 > 0) p = ReadShownPictureUtc(session, database, slot.utcAt, buffer, slot.width - 2, 132, cache);
        else ReadSampleUtc(session.Handle(database), slot.utcAt, buffer);  // no room for a picture
        strip.Show(j, slot.at, StatusWord(buffer), PixelsOf(p));
        ++j;
    }
    strip.EndAt(j);
    return j;
}
