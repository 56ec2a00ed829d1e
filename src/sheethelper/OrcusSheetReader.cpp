/*
 * Reads .xlsx and .ods workbooks through the orcus import interfaces into plain cell text. Factory
 * hands orcus a shared-string table, an A1 reference resolver and one Sheet per worksheet. Each
 * Sheet turns every value, including a formula's stored result, into text in its SheetCells
 * builder. Once the whole workbook has been parsed, readActiveSheet picks the shown sheet: from
 * the sheet-view flag for .xlsx, or from settings.xml for .ods. For .xlsx it also adds
 * inline-string cells that it reads straight from the archive. The chosen builder is then moved
 * out to the caller.
 */
#include "sheethelper/OrcusSheetReader.h"

#include "platform/SpreadsheetError.h"
#include "sheethelper/SheetCells.h"

#include <orcus/exception.hpp>
#include <orcus/orcus_ods.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/import_interface.hpp>
#include <orcus/spreadsheet/import_interface_view.hpp>
#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>

#include <QXmlStreamReader>

#include <memory>
#include <vector>

namespace OrcusSheetReader {

namespace {
namespace ss = orcus::spreadsheet;

// The length is passed explicitly, because a string_view need not end in a null byte.
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// A string's index is its position in strings, and Sheet::set_string looks strings up by that
// index. Font and style calls are ignored, so rich text ends up as plain joined text.
class SharedStrings : public ss::iface::import_shared_strings {
public:
    std::vector<QString> strings;

    // The index returned is the new last position, so the third string stored gets index 2.
    size_t append(std::string_view s) override {
        strings.push_back(qs(s));
        return strings.size() - 1;
    }
    size_t add(std::string_view s) override { return append(s); }
    void set_segment_font(size_t) override {}
    void set_segment_bold(bool) override {}
    void set_segment_italic(bool) override {}
    void set_segment_font_name(std::string_view) override {}
    void set_segment_font_size(double) override {}
    void set_segment_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                                ss::color_elem_t) override {}
    // Runs pile up in m_segments until commit_segments stores their join as one string and clears
    // the buffer. For example, runs "ab" and "cd" become "abcd" at the next index.
    void append_segment(std::string_view s) override { m_segments += qs(s); }
    size_t commit_segments() override {
        strings.push_back(m_segments);
        m_segments.clear();
        return strings.size() - 1;
    }

private:
    QString m_segments;
};

// A1-style references of the sheets being read ("$A$1", "B2:C5").
class References : public ss::iface::import_reference_resolver {
public:
    // Example: "$B$12" skips the '$', reads B as column 2, skips the second '$', reads row 12, and
    // returns 0-based row 11, column 1. Letters are folded to upper case with & ~0x20.
    ss::src_address_t resolve_address(std::string_view s) override {
        ss::src_address_t a{0, 0, 0};
        size_t i = 0;
        if (i < s.size() && s[i] == '$')
            ++i;
        const size_t colStart = i;
        long col = 0;
        // The caps stop the loops before the long can overflow. Any letters or digits left over
        // then leave i short of the end, and the address is rejected.
        while (i < s.size() && ((s[i] >= 'A' && s[i] <= 'Z') || (s[i] >= 'a' && s[i] <= 'z')) &&
               col < 100000) {
            col = col * 26 + ((s[i] & ~0x20) - 'A' + 1);
            ++i;
        }
        if (i < s.size() && s[i] == '$')
            ++i;
        const size_t rowStart = i;
        long row = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9' && row < 100000000) {
            row = row * 10 + (s[i] - '0');
            ++i;
        }
        // Input with no letters, no digits, text after the digits or row 0 throws, for example
        // "12", "B", "B2x" or "B0".
        if (i == colStart || i == rowStart || i != s.size() || row < 1 || col < 1)
            throw orcus::invalid_arg_error("invalid cell address");
        a.row = ss::row_t(row - 1);
        a.column = ss::col_t(col - 1);
        return a;
    }
    // Text with no colon becomes a one-cell range. Otherwise it is split at the first colon, so
    // "B2:C5" gives the first address B2 and the last C5.
    ss::src_range_t resolve_range(std::string_view s) override {
        ss::src_range_t r;
        const size_t colon = s.find(':');
        if (colon == std::string_view::npos) {
            r.first = r.last = resolve_address(s);
        } else {
            r.first = resolve_address(s.substr(0, colon));
            r.last = resolve_address(s.substr(colon + 1));
        }
        return r;
    }
};

class Sheet;

// Only orcus's mark that this sheet is active is kept. readActiveSheet reads that mark for .xlsx.
// Pane and selection settings are dropped.
class SheetView : public ss::iface::import_sheet_view {
public:
    bool active = false;
    void set_sheet_active() override { active = true; }
    void set_split_pane(double, double, const ss::address_t&, ss::sheet_pane_t) override {}
    void set_frozen_pane(ss::col_t, ss::row_t, const ss::address_t&, ss::sheet_pane_t) override {}
    void set_selected_range(ss::sheet_pane_t, ss::range_t) override {}
};

// A formula cell keeps the result the workbook stored with it.
class Formula : public ss::iface::import_formula {
public:
    // One Formula is reused for every formula cell of its sheet. set_position clears the previous
    // result, so a cell whose result never arrives is written as empty text. The formula text
    // itself is never stored.
    explicit Formula(SheetCells& b) : m_builder(b) {}
    void set_position(ss::row_t row, ss::col_t col) override {
        m_row = row;
        m_col = col;
        m_result.clear();
    }
    void set_formula(ss::formula_grammar_t, std::string_view) override {}
    void set_shared_formula_index(size_t) override {}
    void set_result_string(std::string_view value) override { m_result = qs(value); }
    // Numeric results go through the same numberText as plain values, so a computed number and a
    // typed number read the same.
    void set_result_value(double value) override { m_result = SheetCells::numberText(value); }
    void set_result_bool(bool value) override {
        m_result = value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    }
    void set_result_empty() override { m_result.clear(); }
    void commit() override { m_builder.setText(m_row, m_col, m_result); }

private:
    SheetCells& m_builder;
    ss::row_t m_row = 0;
    ss::col_t m_col = 0;
    QString m_result;
};

class Sheet : public ss::iface::import_sheet {
public:
    // m_formula holds a reference to builder. This works only because builder is declared, and so
    // built, before m_formula.
    Sheet(const QString& name, SharedStrings& strings, bool formattedBlanksUsed)
        : builder(name), m_strings(strings), m_formula(builder), m_formattedBlanksUsed(formattedBlanksUsed) {}

    SheetCells builder;
    SheetView view;

    ss::iface::import_sheet_view* get_sheet_view() override { return &view; }
    ss::iface::import_formula* get_formula() override { return &m_formula; }

    void set_auto(ss::row_t row, ss::col_t col, std::string_view s) override {
        builder.setText(row, col, qs(s));
    }
    void set_string(ss::row_t row, ss::col_t col, ss::string_id_t index) override {
        // An index past the strings read so far gives empty text, not a read past the vector's
        // end.
        builder.setText(row, col, index < m_strings.strings.size() ? m_strings.strings[index] : QString());
    }
    void set_value(ss::row_t row, ss::col_t col, double value) override {
        builder.setText(row, col, SheetCells::numberText(value));
    }
    void set_bool(ss::row_t row, ss::col_t col, bool value) override {
        builder.setText(row, col, value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    }
    void set_date_time(ss::row_t row, ss::col_t col, int year, int month, int day, int hour, int minute,
                       double second) override {
        builder.setText(row, col, SheetCells::dateText(year, month, day, hour, minute, second));
    }
    // A formatted blank cell counts as used, as in the spreadsheet application, so that a row of
    // empty texts written by an export comes back as a row.
    void set_format(ss::row_t row, ss::col_t col, size_t) override {
        if (m_formattedBlanksUsed)
            builder.markUsed(row, col);
    }
    // Formats that cover a range mark nothing as used. Only the single-cell overload does.
    void set_format(ss::row_t, ss::col_t, ss::row_t, ss::col_t, size_t) override {}
    void fill_down_cells(ss::row_t, ss::col_t, ss::row_t) override {}
    // Fixed limits of 1048576 rows by 16384 columns are reported, whatever the sheet holds.
    ss::range_size_t get_sheet_size() const override {
        ss::range_size_t size;
        size.rows = 1048576;
        size.columns = 16384;
        return size;
    }

private:
    SharedStrings& m_strings;
    Formula m_formula;
    bool m_formattedBlanksUsed;
};

// The shared strings and the resolver are shared by every sheet. Sheets are kept as unique_ptr, so
// the pointers handed to orcus stay valid as the vector grows.
class Factory : public ss::iface::import_factory {
public:
    explicit Factory(bool formattedBlanksUsed) : m_formattedBlanksUsed(formattedBlanksUsed) {}

    std::vector<std::unique_ptr<Sheet>> sheets;

    ss::iface::import_shared_strings* get_shared_strings() override { return &m_strings; }
    ss::iface::import_reference_resolver* get_reference_resolver(ss::formula_ref_context_t) override {
        return &m_references;
    }
    ss::iface::import_sheet* append_sheet(ss::sheet_t, std::string_view name) override {
        sheets.push_back(std::make_unique<Sheet>(qs(name), m_strings, m_formattedBlanksUsed));
        return sheets.back().get();
    }
    // Names are compared as converted text, and the first match in append order wins. An unknown
    // name gives nullptr.
    ss::iface::import_sheet* get_sheet(std::string_view name) override {
        const QString n = qs(name);
        for (auto& s : sheets)
            if (s->builder.name() == n)
                return s.get();
        return nullptr;
    }
    // A negative index or one past the end gives nullptr rather than an out-of-range access.
    ss::iface::import_sheet* get_sheet(ss::sheet_t index) override {
        return index >= 0 && size_t(index) < sheets.size() ? sheets[size_t(index)].get() : nullptr;
    }
    void finalize() override {}

private:
    SharedStrings m_strings;
    References m_references;
    bool m_formattedBlanksUsed;
};

// The table an .ods was showing when saved, from its settings.xml ("" when it does not say).
QString odsActiveTable(const QByteArray& bytes) {
    try {
        orcus::zip_archive_stream_blob stream(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                              size_t(bytes.size()));
        orcus::zip_archive archive(&stream);
        archive.load();
        std::vector<unsigned char> buf;
        if (!archive.read_file_entry("settings.xml", buf))
            return {};
        QXmlStreamReader xml(QByteArray(reinterpret_cast<const char*>(buf.data()), qsizetype(buf.size())));
        // The first config-item named ActiveTable decides. If there is no settings.xml or no such
        // item, the result is empty, and the caller keeps the first sheet.
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement &&
                xml.name() == QLatin1String("config-item") &&
                xml.attributes().value(QLatin1String("config:name")) == QLatin1String("ActiveTable"))
                return xml.readElementText();
        }
    } catch (const std::exception&) {
        // Without readable settings the first sheet is the active one.
    }
    return {};
}
// A missing entry gives an empty array, so an XML reader on it simply finds no elements.
QByteArray zipEntry(orcus::zip_archive& archive, const char* name) {
    std::vector<unsigned char> buf;
    if (!archive.read_file_entry(name, buf))
        return {};
    return QByteArray(reinterpret_cast<const char*>(buf.data()), qsizetype(buf.size()));
}

// The part of a .xlsx that holds the sheet of this name ("xl/worksheets/sheet1.xml"), from the
// workbook and its relationships; empty when they do not say.
std::string xlsxSheetPart(orcus::zip_archive& archive, const QString& sheetName) {
    // Two lookups are needed. workbook.xml maps the sheet name to a relationship id; the
    // attribute's local name "id" matches whatever prefix it carries. The relationships file then
    // maps that id to the part's path.
    QString id;
    QXmlStreamReader workbook(zipEntry(archive, "xl/workbook.xml"));
    while (!workbook.atEnd() && id.isEmpty())
        if (workbook.readNext() == QXmlStreamReader::StartElement &&
            workbook.name() == QLatin1String("sheet") &&
            workbook.attributes().value(QLatin1String("name")) == sheetName)
            for (const QXmlStreamAttribute& a : workbook.attributes())
                if (a.name() == QLatin1String("id"))
                    id = a.value().toString();
    if (id.isEmpty())
        return {};
    QXmlStreamReader rels(zipEntry(archive, "xl/_rels/workbook.xml.rels"));
    while (!rels.atEnd())
        if (rels.readNext() == QXmlStreamReader::StartElement &&
            rels.name() == QLatin1String("Relationship") &&
            rels.attributes().value(QLatin1String("Id")) == id) {
            const QString target = rels.attributes().value(QLatin1String("Target")).toString();
            // A Target is relative to "xl/" unless it starts with '/'. So "worksheets/sheet1.xml"
            // becomes "xl/worksheets/sheet1.xml", and "/xl/worksheets/sheet2.xml" loses its
            // leading slash.
            return (target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target)
                .toStdString();
        }
    return {};
}

// "B12" as 0-based row 11, column 1; false when it is no cell reference.
bool cellReference(QStringView ref, qint64& row, qint64& column) {
    // Only upper-case letters count as column letters. Example: "AA3" gives c = 1*26+1 = 27, so
    // column 26, row 2. If the column loop stops at the cap, the letters left over make the row
    // text non-numeric, and the result is false.
    qsizetype i = 0;
    qint64 c = 0;
    while (i < ref.size() && ref[i] >= QLatin1Char('A') && ref[i] <= QLatin1Char('Z') &&
           c <= SheetCells::kMaxColumns)
        c = c * 26 + (ref[i++].unicode() - 'A' + 1);
    bool ok = false;
    const qint64 r = ref.mid(i).toLongLong(&ok);
    if (i == 0 || !ok || r < 1)
        return false;
    row = r - 1;
    column = c - 1;
    return true;
}

// Cells written as inline strings (t="inlineStr", as streaming writers of the .xlsx format do)
// never reach the import interface of the reading library, which drops them; they are read here
// from the sheet's own part. Phonetic runs (rPh) are not part of the text.
void addXlsxInlineStrings(const QByteArray& bytes, SheetCells& cells) {
    // Only the chosen sheet's part is scanned. A part without the bytes "inlineStr" is left alone
    // without any XML parsing.
    try {
        orcus::zip_archive_stream_blob stream(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                              size_t(bytes.size()));
        orcus::zip_archive archive(&stream);
        archive.load();
        const std::string part = xlsxSheetPart(archive, cells.name());
        if (part.empty())
            return;
        const QByteArray sheet = zipEntry(archive, part.c_str());
        if (!sheet.contains("inlineStr"))
            return;
        QXmlStreamReader xml(sheet);
        qint64 row = -1, column = -1;
        bool inlineCell = false;
        int phonetic = 0;
        QString text;
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                const QStringView name = xml.name();
                if (name == QLatin1String("row")) {
                    bool ok = false;
                    const qint64 r = xml.attributes().value(QLatin1String("r")).toLongLong(&ok);
                    // The r attribute is 1-based. A row that lacks it, or has a bad one, follows
                    // the previous row. Resetting column to -1 puts that row's first unaddressed
                    // cell at column 0.
                    row = ok && r >= 1 ? r - 1 : row + 1;
                    column = -1;
                } else if (name == QLatin1String("c")) {
                    // A cell without a usable r takes the next column in the current row.
                    // cellReference leaves r and c unchanged when it fails.
                    qint64 r = row, c = column + 1;
                    if (cellReference(xml.attributes().value(QLatin1String("r")), r, c))
                        row = r;
                    column = c;
                    inlineCell = xml.attributes().value(QLatin1String("t")) == QLatin1String("inlineStr");
                    text.clear();
                } else if (name == QLatin1String("rPh")) {
                    // A counter, not a flag, so that nested phonetic elements all have to close
                    // before text counts again.
                    ++phonetic;
                } else if (name == QLatin1String("t") && inlineCell && phonetic == 0) {
                    // readElementText consumes everything up to the end of this t element. Several
                    // t runs of one cell are joined in order.
                    text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
                }
            } else if (token == QXmlStreamReader::EndElement) {
                const QStringView name = xml.name();
                if (name == QLatin1String("rPh")) {
                    --phonetic;
                } else if (name == QLatin1String("c")) {
                    // A cell is written only if it was inline and has a known position, and the
                    // flag is cleared so that later cells start fresh.
                    if (inlineCell && row >= 0 && column >= 0)
                        cells.setText(row, column, text);
                    inlineCell = false;
                }
            }
        }
    } catch (const std::exception&) {
        // The library has read the workbook already; a part it could read and this cannot adds nothing.
    }
}
} // namespace

// The library's own detectors are used. Any exception they throw counts as "not this format".
bool detect(const QByteArray& bytes, Format format) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    try {
        return format == Format::Xlsx ? orcus::orcus_xlsx::detect(p, size_t(bytes.size()))
                                      : orcus::orcus_ods::detect(p, size_t(bytes.size()));
    } catch (const std::exception&) {
        return false;
    }
}

SheetCells readActiveSheet(const QByteArray& bytes, Format format) {
    // Formatted blank cells mark cells as used only for .xlsx, because the flag passed here is
    // true just for that format.
    Factory factory(format == Format::Xlsx);
    try {
        const std::string_view stream(bytes.constData(), size_t(bytes.size()));
        if (format == Format::Xlsx) {
            orcus::orcus_xlsx filter(&factory);
            filter.read_stream(stream);
        } else {
            orcus::orcus_ods filter(&factory);
            filter.read_stream(stream);
        }
    } catch (const std::exception&) {
        // The parser's own text (its element stack, bytes of the file) means nothing to the
        // operator and may carry anything the file holds.
        throw SpreadsheetError(QStringLiteral("工作簿已损坏，无法读取（其中的内容不完整或格式不对）。"));
    }
    // A workbook that parses but yields no sheets is rejected, not returned as empty.
    if (factory.sheets.empty())
        throw SpreadsheetError(QStringLiteral("工作簿中没有工作表。"));

    // The first sheet is the default. For .xlsx, the first sheet that orcus marked active wins.
    // For .ods, the name from settings.xml is used, and an empty name keeps the default.
    Sheet* chosen = factory.sheets.front().get();
    if (format == Format::Xlsx) {
        for (auto& s : factory.sheets)
            if (s->view.active) {
                chosen = s.get();
                break;
            }
        // This runs after parsing and only on the chosen sheet, because the library never delivers
        // these cells.
        addXlsxInlineStrings(bytes, chosen->builder);
    } else {
        const QString active = odsActiveTable(bytes);
        for (auto& s : factory.sheets)
            if (!active.isEmpty() && s->builder.name() == active) {
                chosen = s.get();
                break;
            }
    }
    // The builder is moved out, because the factory that owns the sheet is destroyed on return.
    return std::move(chosen->builder);
}

} // namespace OrcusSheetReader
