#include "templates/FormScan.h"

#include "templates/FormScanModule.h"
#include "templates/RenderEngine.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>

// The image libraries stay inside this file: their headers are heavy and nothing else needs them.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <type_traits>

namespace {

const QString kUnits = QStringLiteral("亿千百十万元角分");
const QString kDateParts = QStringLiteral("年月日");

[[noreturn]] void cancelled() {
    throw FormScanError(QStringLiteral("已取消"));
}

class Scale {
public:
    explicit Scale(int dpi) : m_dpi(dpi) {}
    int px(double mm) const { return std::max(1, static_cast<int>(std::lround(mm * m_dpi / 25.4))); }
    int tenths(double pixels) const { return static_cast<int>(std::lround(pixels * 254.0 / m_dpi)); }
    int dpi() const { return m_dpi; }

private:
    int m_dpi;
};

cv::Mat binarize(const cv::Mat& gray, int dpi) {
    cv::Mat smooth;
    cv::medianBlur(gray, smooth, 3);
    const int block = (dpi / 8) | 1; // about 3 mm around every pixel
    cv::Mat bin;
    cv::adaptiveThreshold(smooth, bin, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV, block, 20);
    return bin;
}

// How well the rows of the picture line up after turning it by degrees: ruled lines and lines of
// text make sharp peaks in the row sums only when they lie level.
double levelScore(const cv::Mat& bin, double degrees) {
    const cv::Mat r = cv::getRotationMatrix2D(cv::Point2f(bin.cols / 2.0F, bin.rows / 2.0F), degrees, 1.0);
    cv::Mat turned;
    cv::warpAffine(bin, turned, r, bin.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
    cv::Mat rows;
    cv::reduce(turned, rows, 1, cv::REDUCE_SUM, CV_64F);
    return rows.dot(rows);
}

double bestTurn(const cv::Mat& bin, double from, double to, double step) {
    double best = 0;
    double bestScore = -1;
    for (double a = from; a <= to + 1e-9; a += step) {
        const double s = levelScore(bin, a);
        if (s > bestScore) {
            bestScore = s;
            best = a;
        }
    }
    return best;
}

// The turn (degrees, for cv::getRotationMatrix2D) that levels the picture, searched up to 5°.
double levellingTurn(const cv::Mat& bin, int dpi, const std::atomic_bool* cancel) {
    const auto scaled = [&](int target) {
        const double s = std::min(1.0, static_cast<double>(target) / dpi);
        cv::Mat m;
        cv::resize(bin, m, cv::Size(), s, s, cv::INTER_AREA);
        return m;
    };
    const double coarse = bestTurn(scaled(75), -5.5, 5.5, 0.25);
    if (cancel && *cancel)
        cancelled();
    const double medium = bestTurn(scaled(150), coarse - 0.3, coarse + 0.3, 0.05);
    if (cancel && *cancel)
        cancelled();
    return bestTurn(scaled(200), medium - 0.06, medium + 0.06, 0.01);
}

// Centre (in continuous pixel coordinates) of the line that borders a region at index `from`,
// walking away from the region by `dir`; the line is a run of set positions in profile.
double lineCentre(const std::vector<int>& profile, int from, int dir, int maxWalk) {
    int i = from;
    int walked = 0;
    while (walked < maxWalk && i >= 0 && i < static_cast<int>(profile.size()) && !profile[i]) {
        i += dir;
        ++walked;
    }
    if (i < 0 || i >= static_cast<int>(profile.size()) || !profile[i])
        return from + (dir < 0 ? 0.5 : 0.5); // no line seen: the region's own edge
    const int first = i;
    while (i >= 0 && i < static_cast<int>(profile.size()) && profile[i] && std::abs(i - first) < maxWalk)
        i += dir;
    const int last = i - dir;
    return (std::min(first, last) + std::max(first, last) + 1) / 2.0;
}

// Whether most of the pixels of a row (or column) stretch of the mask are set.
bool mostlySet(const cv::Mat& mask, bool row, int index, int from, int to) {
    int set = 0;
    for (int k = from; k < to; ++k)
        set += (row ? mask.at<uchar>(index, k) : mask.at<uchar>(k, index)) ? 1 : 0;
    return set * 2 > (to - from);
}

struct Symbol {
    QRect rect; // pixels
    QString text;
    float confidence = 0;
    bool lineEnd = false;
};

struct Monitor : tesseract::ETEXT_DESC {
    const FormScanOptions* options = nullptr;
};

bool monitorCancel(void* data, int) {
    const auto* m = static_cast<Monitor*>(data);
    return m->options->cancel && *m->options->cancel;
}

bool monitorProgress(tesseract::ETEXT_DESC* desc, int, int, int, int) {
    const auto* m = static_cast<Monitor*>(desc);
    if (m->options->progress)
        m->options->progress(40 + desc->progress * 55 / 100);
    return true;
}

// Printed words, read from the picture with the ruled lines taken out so that the words of
// neighbouring boxes stay apart. The recogniser reads best at about 400 dpi with the scanner's
// specks smoothed away after enlarging (before, they would take thin strokes along).
class TextReader {
public:
    TextReader(const cv::Mat& textImage, const Scale& scale, const FormScanOptions& options)
        : m_scale(scale), m_options(options) {
        m_enlarge = std::max(1.0, 400.0 / scale.dpi());
        if (m_enlarge > 1.01)
            cv::resize(textImage, m_large, cv::Size(), m_enlarge, m_enlarge, cv::INTER_CUBIC);
        else
            m_large = textImage.clone();
        cv::medianBlur(m_large, m_large, 3);
        if (m_api.Init(nullptr, "chi_sim", tesseract::OEM_LSTM_ONLY) != 0)
            throw FormScanError(QStringLiteral("没有安装简体中文的文字识别数据（chi_sim）"));
        m_api.SetVariable("debug_file", "/dev/null");
    }

    // Every group of printed words on the page; positions in tenths.
    QList<FormScanText> page() {
        m_api.SetPageSegMode(tesseract::PSM_SPARSE_TEXT);
        m_api.SetImage(m_large.data, m_large.cols, m_large.rows, 1, static_cast<int>(m_large.step));
        m_api.SetSourceResolution(static_cast<int>(std::lround(m_scale.dpi() * m_enlarge)));
        Monitor monitor;
        monitor.options = &m_options;
        monitor.cancel = &monitorCancel;
        monitor.cancel_this = &monitor;
        monitor.progress_callback2 = &monitorProgress;
        const int recognised = m_api.Recognize(&monitor);
        if (m_options.cancel && *m_options.cancel)
            cancelled();
        if (recognised != 0)
            return {};
        return grouped(symbols());
    }

    // The words in a rectangle (tenths) read again as one line, or as one character from the
    // allowed ones; empty text when nothing readable is there.
    FormScanText line(const QRect& tenths, const QString& allowed = QString(), int margin = 10) {
        const cv::Rect area = pixels(tenths.adjusted(-margin, -margin, margin, margin));
        FormScanText t;
        t.rect = tenths;
        if (area.width < 4 || area.height < 4)
            return t;
        const cv::Mat crop = m_large(area).clone();
        m_api.SetPageSegMode(allowed.isEmpty() ? tesseract::PSM_SINGLE_LINE : tesseract::PSM_SINGLE_CHAR);
        m_api.SetVariable("tessedit_char_whitelist", allowed.toUtf8().constData());
        m_api.SetImage(crop.data, crop.cols, crop.rows, 1, static_cast<int>(crop.step));
        m_api.SetSourceResolution(static_cast<int>(std::lround(m_scale.dpi() * m_enlarge)));
        const bool ok = m_api.Recognize(nullptr) == 0;
        m_api.SetVariable("tessedit_char_whitelist", "");
        if (!ok)
            return t;
        std::unique_ptr<char[]> utf8(m_api.GetUTF8Text());
        t.text = utf8 ? QString::fromUtf8(utf8.get()).simplified().remove(QLatin1Char(' ')) : QString();
        t.confidence = m_api.MeanTextConf() / 100.0;
        // Where the words stand inside the area.
        std::unique_ptr<tesseract::ResultIterator> it(m_api.GetIterator());
        int l = 0, top = 0, r = 0, b = 0;
        if (!t.text.isEmpty() && it && it->BoundingBox(tesseract::RIL_TEXTLINE, &l, &top, &r, &b))
            t.rect = QRect(
                QPoint(m_scale.tenths((area.x + l) / m_enlarge), m_scale.tenths((area.y + top) / m_enlarge)),
                QPoint(m_scale.tenths((area.x + r) / m_enlarge), m_scale.tenths((area.y + b) / m_enlarge)));
        return t;
    }

private:
    cv::Rect pixels(const QRect& tenths) const {
        const auto at = [&](int v) {
            return static_cast<int>(std::lround(v * m_scale.dpi() / 254.0 * m_enlarge));
        };
        const cv::Rect r(cv::Point(at(tenths.left()), at(tenths.top())),
                         cv::Point(at(tenths.right()), at(tenths.bottom())));
        return r & cv::Rect(0, 0, m_large.cols, m_large.rows);
    }

    QList<Symbol> symbols() {
        QList<Symbol> out;
        std::unique_ptr<tesseract::ResultIterator> it(m_api.GetIterator());
        if (!it)
            return out;
        do {
            std::unique_ptr<char[]> utf8(it->GetUTF8Text(tesseract::RIL_SYMBOL));
            if (!utf8)
                continue;
            Symbol s;
            s.text = QString::fromUtf8(utf8.get()).trimmed();
            int l = 0, t = 0, r = 0, b = 0;
            it->BoundingBox(tesseract::RIL_SYMBOL, &l, &t, &r, &b);
            s.rect = QRect(QPoint(static_cast<int>(l / m_enlarge), static_cast<int>(t / m_enlarge)),
                           QPoint(static_cast<int>(r / m_enlarge), static_cast<int>(b / m_enlarge)));
            s.confidence = it->Confidence(tesseract::RIL_SYMBOL) / 100.0F;
            s.lineEnd = it->IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_SYMBOL);
            if (!s.text.isEmpty())
                out << s;
        } while (it->Next(tesseract::RIL_SYMBOL));
        return out;
    }

    // Symbols of a line close to each other make one text; a wide gap starts another.
    QList<FormScanText> grouped(const QList<Symbol>& symbols) const {
        QList<FormScanText> texts;
        QRect rect;
        QString text;
        double confidence = 0;
        int count = 0;
        const auto flush = [&] {
            if (count > 0 && (confidence / count >= 0.3 || count > 2)) {
                FormScanText t;
                t.rect = QRect(QPoint(m_scale.tenths(rect.left()), m_scale.tenths(rect.top())),
                               QPoint(m_scale.tenths(rect.right() + 1), m_scale.tenths(rect.bottom() + 1)));
                t.text = text;
                t.confidence = confidence / count;
                texts << t;
            }
            rect = QRect();
            text.clear();
            confidence = 0;
            count = 0;
        };
        for (const Symbol& s : symbols) {
            if (count > 0) {
                const int gap = s.rect.left() - rect.right();
                const int h = std::max(rect.height(), s.rect.height());
                const bool sameLine = s.rect.center().y() > rect.top() && s.rect.center().y() < rect.bottom();
                if (!sameLine || gap > h * 0.8 || gap < -h)
                    flush();
            }
            rect = rect.isNull() ? s.rect : rect.united(s.rect);
            text += s.text;
            confidence += s.confidence;
            ++count;
            if (s.lineEnd)
                flush();
        }
        flush();
        return texts;
    }

    const Scale& m_scale;
    const FormScanOptions& m_options;
    double m_enlarge = 1;
    cv::Mat m_large;
    tesseract::TessBaseAPI m_api;
};

// Labels printed on bank forms. A label read with a character wrong is taken as the one it
// resembles: the recogniser confuses similar characters far more often than it invents a label.
const char* const kKnownLabels[] = {
    "出票日期（大写）", "出票日期",     "付款行名称", "出票人账号", "出票人帐号", "收款人", "收款人账号",
    "收款人帐号",       "收款人开户行", "收款单位",   "付款人",     "付款人账号", "出票人", "人民币（大写）",
    "人民币",           "用途",         "密码",       "备注",       "附加信息",   "金额",   "大写金额",
    "小写金额",         "出票人签章",   "科目",       "对方科目",   "复核",       "记账",   "经办",
    "联系人",           "电话",         "数量",       "票据种类",   "退票理由",   "汇款人", "汇入行名称",
    "汇出行名称",       "申请人",       "日期",       "号码",       "账号",       "帐号",   "全称",
    "开户银行"};

int differences(const QString& a, const QString& b) {
    if (a.size() != b.size())
        return std::numeric_limits<int>::max();
    int d = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        d += a.at(i) != b.at(i) ? 1 : 0;
    return d;
}

// Label words as the operator would write them: no blanks or colons, full-width parentheses, and
// a known label for one read with a single wrong character (labels of three or more).
QString cleanLabel(QString text) {
    text.remove(QLatin1Char(' '));
    for (const QChar open : {QChar(u'('), QChar(u'《'), QChar(u'〈'), QChar(u'{'), QChar(u'[')})
        text.replace(open, QChar(0xFF08));
    for (const QChar close : {QChar(u')'), QChar(u'》'), QChar(u'〉'), QChar(u'}'), QChar(u']')})
        text.replace(close, QChar(0xFF09));
    static const QString trailing = QStringLiteral("：:、，,.。");
    while (!text.isEmpty() && trailing.contains(text.back()))
        text.chop(1);
    // Parentheses are often lost or misread: labels are compared without them as well.
    const auto bare = [](QString t) { return t.remove(QChar(0xFF08)).remove(QChar(0xFF09)); };
    for (const char* known : kKnownLabels) {
        const QString label = QString::fromUtf8(known);
        for (const int d : {differences(text, label), differences(bare(text), bare(label))})
            if (d == 0 || (label.size() >= 3 && qint64(d) * 3 <= label.size()))
                return label;
    }
    return text;
}

bool isKnownLabel(const QString& text) {
    for (const char* known : kKnownLabels)
        if (text == QString::fromUtf8(known))
            return true;
    return false;
}

// Of two readings of the same words, the one that is a known label, else the surer one.
FormScanText betterReading(FormScanText a, FormScanText b) {
    a.text = cleanLabel(a.text);
    b.text = cleanLabel(b.text);
    if (isKnownLabel(a.text) != isKnownLabel(b.text))
        return isKnownLabel(a.text) ? a : b;
    return b.confidence > a.confidence && !b.text.isEmpty() ? b : a;
}

bool isUnitText(const QString& text) {
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (!kUnits.contains(c))
            return false;
    return true;
}

bool isDatePart(const QString& text) {
    return text.size() == 1 && kDateParts.contains(text);
}

bool sameRow(const QRect& a, const QRect& b) {
    const int overlap = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
    return overlap * 2 > std::min(a.height(), b.height());
}

// Where a value goes: a box, the part of a box beside its printed words, or the room above an
// underline.
struct Region {
    QRect rect;
    double geometry = 1; // how sure the lines are
    bool underline = false;
    QList<int> inner; // texts inside
    QString label;
    double labelConfidence = 0;
    ItemType datePart = ItemType::Text;
    bool isDate = false;
    bool consumed = false; // a box of printed words, not a place for a value
};

// The side of a payment a label belongs to, and the column of its reference table it shows.
enum class Side { None, Payee, Drawer };

struct LabelRule {
    const char* words;
    ItemType type;
    Side side = Side::None;
    const char* field = "";
    bool exact = false;
};

// Longer words first: the first rule whose words the label contains wins.
const LabelRule kRules[] = {
    {"收款人账号", ItemType::Text, Side::Payee, "银行帐号"},
    {"收款人帐号", ItemType::Text, Side::Payee, "银行帐号"},
    {"收款人开户行", ItemType::Text, Side::Payee, "开户银行"},
    {"收款人开户银行", ItemType::Text, Side::Payee, "开户银行"},
    {"收款单位", ItemType::BusinessUnit, Side::Payee, "单位名称"},
    {"收款人", ItemType::BusinessUnit, Side::Payee, "单位名称"},
    {"出票人账号", ItemType::Text, Side::Drawer, "银行帐号"},
    {"出票人帐号", ItemType::Text, Side::Drawer, "银行帐号"},
    {"付款人账号", ItemType::Text, Side::Drawer, "银行帐号"},
    {"付款人帐号", ItemType::Text, Side::Drawer, "银行帐号"},
    {"付款行名称", ItemType::OwnUnit, Side::Drawer, "开户银行"},
    {"付款行", ItemType::OwnUnit, Side::Drawer, "开户银行"},
    {"出票人", ItemType::OwnUnit, Side::Drawer, "开户名称"},
    {"付款人", ItemType::OwnUnit, Side::Drawer, "开户名称"},
    // A date label without parts after it stands for one date item.
    {"日期", ItemType::YearMonthDay},
    {"大写", ItemType::AmountCapital},
    {"小写", ItemType::AmountFigures},
    {"￥", ItemType::AmountFigures},
    {"用途", ItemType::Purpose},
    {"密码", ItemType::Password},
    {"联系人", ItemType::Contact},
    {"电话", ItemType::Telephone},
    {"经办", ItemType::Handler},
    {"数量", ItemType::Quantity},
    {"票据种类", ItemType::BillKind},
    {"退票理由", ItemType::ReturnReason},
    {"号码", ItemType::AutoNumber},
};

const LabelRule* ruleFor(const QString& label) {
    for (const LabelRule& r : kRules)
        if (label.contains(QString::fromUtf8(r.words)))
            return &r;
    return nullptr;
}

// The width of a figure in the items' default font, in tenths, to set a grid's spacing so that
// the figures fall one into each cell.
double figureWidthTenths(const QString& fontText) {
    QImage probe(1, 1, QImage::Format_Grayscale8);
    probe.setDotsPerMeterX(10000); // 254 dpi: a pixel is a tenth
    probe.setDotsPerMeterY(10000);
    return QFontMetricsF(FontOfText(fontText), &probe).horizontalAdvance(QLatin1Char('0'));
}

} // namespace

namespace FormScan {

LoadedScan loadScan(const QString& path) {
    if (!QFileInfo(path).isFile())
        throw FormScanError(QStringLiteral("找不到图像文件 %1").arg(path));
    QImageReader reader(path);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (!size.isValid())
        throw FormScanError(QStringLiteral("无法读取图像文件 %1：%2").arg(path, reader.errorString()));
    if (size.width() > MaxSide || size.height() > MaxSide ||
        static_cast<qint64>(size.width()) * size.height() > MaxPixels)
        throw FormScanError(QStringLiteral("图像太大（%1×%2 像素）：最多 %3 像素见方、共 %4 万像素")
                                .arg(size.width())
                                .arg(size.height())
                                .arg(MaxSide)
                                .arg(MaxPixels / 10000));
    // A file that lies about its size in its header still stops at the decoder's limit, which is
    // the program's own again afterwards.
    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(static_cast<int>(MaxPixels * 4 / (1024 * 1024)) + 16);
    QImage image;
    const bool read = reader.read(&image);
    QImageReader::setAllocationLimit(limit);
    if (!read)
        throw FormScanError(QStringLiteral("无法读取图像文件 %1：%2").arg(path, reader.errorString()));
    LoadedScan loaded;
    const int dpi = static_cast<int>(std::lround(image.dotsPerMeterX() * 0.0254));
    // Without a stated density the decoder leaves the screen's; scanners state 100 dpi or more.
    if (dpi >= 100 && dpi <= 1200)
        loaded.statedDpi = dpi;
    loaded.image = image.convertToFormat(QImage::Format_Grayscale8);
    return loaded;
}

FormScanResult scanFile(const QString& path, const FormScanOptions& options) {
    return scan(loadScan(path), options);
}

bool applyLabel(TemplateItem& item, const QString& label) {
    item.name = label;
    const LabelRule* rule = ruleFor(label);
    if (!rule)
        return false;
    item.type = rule->type;
    if (rule->side != Side::None)
        item.relation = QString::fromUtf8(rule->field);
    if (item.type == ItemType::Password)
        item.query = false;
    if (ItemTypes::isAmount(item.type))
        item.statistics = true;
    return true;
}

FormScanResult scan(const LoadedScan& loaded, const FormScanOptions& options) {
    const auto report = [&](int percent) {
        if (options.cancel && *options.cancel)
            cancelled();
        if (options.progress)
            options.progress(percent);
    };
    const QImage& image = loaded.image;
    if (image.isNull())
        throw FormScanError(QStringLiteral("图像是空的"));
    int dpi = options.dpi > 0 ? options.dpi : loaded.statedDpi;
    if (dpi <= 0 && options.paperTenths.isValid() && !options.paperTenths.isEmpty()) {
        QSize paper = options.paperTenths;
        // The paper as the picture lies, across or upright.
        if ((paper.width() > paper.height()) != (image.width() > image.height()))
            paper.transpose();
        dpi = static_cast<int>(std::lround(
            (image.width() * 254.0 / paper.width() + image.height() * 254.0 / paper.height()) / 2));
    }
    if (dpi <= 0)
        throw FormScanError(QStringLiteral("图像文件没有注明分辨率：请给出分辨率或纸张尺寸"));
    if (dpi < 100 || dpi > 1200)
        throw FormScanError(QStringLiteral("分辨率 %1 dpi 不在 100 到 1200 之间").arg(dpi));
    const Scale scale(dpi);
    report(0);

    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const cv::Mat source(grey.height(), grey.width(), CV_8UC1, const_cast<uchar*>(grey.constBits()),
                         static_cast<size_t>(grey.bytesPerLine()));

    // Level the picture.
    FormScanResult result;
    result.dpi = dpi;
    const double turn = levellingTurn(binarize(source, dpi), dpi, options.cancel);
    result.skewDegrees = -turn;
    cv::Mat straight;
    if (std::abs(turn) > 0.005) {
        const cv::Mat r =
            cv::getRotationMatrix2D(cv::Point2f(source.cols / 2.0F, source.rows / 2.0F), turn, 1.0);
        cv::warpAffine(source, straight, r, source.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    } else {
        straight = source.clone();
    }
    report(20);

    // Ruled lines: long horizontal and vertical runs of ink, small breaks bridged.
    const cv::Mat bin = binarize(straight, dpi);
    cv::Mat horizontal, vertical;
    {
        cv::Mat bridged;
        cv::morphologyEx(bin, bridged, cv::MORPH_CLOSE,
                         cv::getStructuringElement(cv::MORPH_RECT, {scale.px(0.4), 1}));
        cv::morphologyEx(bridged, horizontal, cv::MORPH_OPEN,
                         cv::getStructuringElement(cv::MORPH_RECT, {scale.px(6), 1}));
        cv::morphologyEx(bin, bridged, cv::MORPH_CLOSE,
                         cv::getStructuringElement(cv::MORPH_RECT, {1, scale.px(0.4)}));
        cv::morphologyEx(bridged, vertical, cv::MORPH_OPEN,
                         cv::getStructuringElement(cv::MORPH_RECT, {1, scale.px(4)}));
    }
    cv::Mat lines = horizontal | vertical;
    cv::dilate(lines, lines, cv::getStructuringElement(cv::MORPH_RECT, {3, 3}));
    report(30);

    // Boxes: the closed areas the lines leave, when they are rectangles.
    const int maxWalk = scale.px(1.0);
    {
        cv::Mat open;
        cv::bitwise_not(lines, open);
        cv::Mat labels, stats, centroids;
        const int n = cv::connectedComponentsWithStats(open, labels, stats, centroids, 4, CV_32S);
        for (int i = 1; i < n; ++i) {
            const int x = stats.at<int>(i, cv::CC_STAT_LEFT);
            const int y = stats.at<int>(i, cv::CC_STAT_TOP);
            const int w = stats.at<int>(i, cv::CC_STAT_WIDTH);
            const int h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
            const int area = stats.at<int>(i, cv::CC_STAT_AREA);
            if (x == 0 || y == 0 || x + w >= open.cols || y + h >= open.rows)
                continue;
            if (w < scale.px(2.5) || h < scale.px(2.5))
                continue;
            if (area < 0.85 * w * h)
                continue;
            // Each edge at the centre of its line, from the profile across the line.
            std::vector<int> across(open.rows);
            for (int r = 0; r < open.rows; ++r)
                across[r] = mostlySet(horizontal, true, r, x + w / 4, x + 3 * w / 4) ? 1 : 0;
            const double top = lineCentre(across, y - 1, -1, maxWalk);
            const double bottom = lineCentre(across, y + h, 1, maxWalk);
            std::vector<int> along(open.cols);
            for (int c = 0; c < open.cols; ++c)
                along[c] = mostlySet(vertical, false, c, y + h / 4, y + 3 * h / 4) ? 1 : 0;
            const double left = lineCentre(along, x - 1, -1, maxWalk);
            const double right = lineCentre(along, x + w, 1, maxWalk);
            result.boxes << QRect(QPoint(scale.tenths(left), scale.tenths(top)),
                                  QPoint(scale.tenths(right), scale.tenths(bottom)));
        }
    }
    std::sort(result.boxes.begin(), result.boxes.end(), [](const QRect& a, const QRect& b) {
        return a.top() != b.top() ? a.top() < b.top() : a.left() < b.left();
    });

    // Underlines: long horizontal lines that are no box's edge.
    {
        cv::Mat labels, stats, centroids;
        const int n = cv::connectedComponentsWithStats(horizontal, labels, stats, centroids, 8, CV_32S);
        for (int i = 1; i < n; ++i) {
            const int x = stats.at<int>(i, cv::CC_STAT_LEFT);
            const int w = stats.at<int>(i, cv::CC_STAT_WIDTH);
            const int h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
            if (w < scale.px(8) || h > scale.px(1.5))
                continue;
            const int y = scale.tenths(centroids.at<double>(i, 1) + 0.5);
            const int l = scale.tenths(x);
            const int r = scale.tenths(x + w);
            const bool edge = std::any_of(result.boxes.cbegin(), result.boxes.cend(), [&](const QRect& b) {
                return (std::abs(b.top() - y) <= 10 || std::abs(b.bottom() - y) <= 10) && b.left() < r &&
                       b.right() > l;
            });
            if (!edge)
                result.underlines << QRect(QPoint(l, y), QPoint(r, y));
        }
    }
    if (result.boxes.isEmpty() && result.underlines.isEmpty())
        throw FormScanError(QStringLiteral("没有找到表格线"));
    report(35);

    // Rows of equal narrow cells.
    QList<QList<int>> runs;
    {
        QList<bool> taken(result.boxes.size(), false);
        for (int i = 0; i < result.boxes.size(); ++i) {
            const QRect& first = result.boxes.at(i);
            const auto narrow = [](const QRect& b) {
                return b.width() <= 120 && b.width() <= 1.5 * b.height();
            };
            if (taken.at(i) || !narrow(first))
                continue;
            QList<int> run{i};
            bool grew = true;
            while (grew) {
                grew = false;
                const QRect& last = result.boxes.at(run.constLast());
                for (int j = 0; j < result.boxes.size(); ++j) {
                    const QRect& b = result.boxes.at(j);
                    if (taken.at(j) || run.contains(j))
                        continue;
                    if (std::abs(b.top() - last.top()) <= 6 && std::abs(b.bottom() - last.bottom()) <= 6 &&
                        std::abs(b.left() - last.right()) <= 10 && std::abs(b.width() - first.width()) <= 5) {
                        run << j;
                        grew = true;
                        break;
                    }
                }
            }
            if (run.size() >= 3) {
                for (int k : run)
                    taken[k] = true;
                runs << run;
            }
        }
    }

    // Printed words, with the lines taken out.
    cv::Mat textImage;
    straight.copyTo(textImage);
    {
        cv::Mat wide;
        cv::dilate(lines, wide, cv::getStructuringElement(cv::MORPH_RECT, {3, 3}));
        textImage.setTo(255, wide);
    }
    report(40);
    TextReader reader(textImage, scale, options);
    result.texts = reader.page();
    // Short words may be the 年 月 日 after date boxes, longer ones labels: each is read again alone.
    for (FormScanText& t : result.texts) {
        if (isUnitText(t.text))
            continue;
        if (t.text.size() <= 2) {
            const FormScanText part = reader.line(t.rect, kDateParts);
            if (isDatePart(part.text) && part.confidence >= 0.7) {
                t = part;
                continue;
            }
        }
        t = betterReading(t, reader.line(t.rect));
    }
    report(95);

    // The picture the operator sees and the template keeps.
    result.picture = QImage(straight.data, straight.cols, straight.rows,
                            static_cast<qsizetype>(straight.step), QImage::Format_Grayscale8)
                         .copy();
    const int dpm = static_cast<int>(std::lround(dpi / 0.0254));
    result.picture.setDotsPerMeterX(dpm);
    result.picture.setDotsPerMeterY(dpm);
    result.sizeTenths = QSize(scale.tenths(image.width()), scale.tenths(image.height()));

    // Grids: a run under (or in) unit labels is an amount grid; a run that holds the unit labels
    // themselves only labels the run below it.
    QList<bool> boxUsed(result.boxes.size(), false);
    QList<FormScanProposal> proposals;
    const auto textsIn = [&](const QRect& r) {
        QList<int> found;
        for (int t = 0; t < result.texts.size(); ++t)
            if (r.contains(result.texts.at(t).rect.center()))
                found << t;
        return found;
    };
    const auto runRect = [&](const QList<int>& run) {
        QRect r = result.boxes.at(run.constFirst());
        for (int k : run)
            r = r.united(result.boxes.at(k));
        return r;
    };
    // Unit labels are read cell by cell, in the cells or in the strip the same height above them.
    const auto unitCount = [&](const QList<int>& run, bool above) {
        int units = 0;
        for (int b : run) {
            QRect cell = result.boxes.at(b).adjusted(4, 4, -4, -4);
            if (above)
                cell.translate(0, -result.boxes.at(b).height());
            const FormScanText unit = reader.line(cell, kUnits, 0);
            if (unit.text.size() == 1 && kUnits.contains(unit.text) && unit.confidence >= 0.5)
                ++units;
        }
        return units;
    };
    // A run is the label row of the run right under it when it holds unit labels; a run alone
    // holds them only when most of its cells read as units.
    QList<bool> header(runs.size(), false);
    for (int k = 0; k < runs.size(); ++k) {
        const QRect upper = runRect(runs.at(k));
        const int units = unitCount(runs.at(k), false);
        const bool over = std::any_of(runs.cbegin(), runs.cend(), [&](const QList<int>& other) {
            const QRect lower = runRect(other);
            return other.size() == runs.at(k).size() && std::abs(lower.top() - upper.bottom()) <= 10 &&
                   std::abs(lower.left() - upper.left()) <= 10 &&
                   std::abs(lower.right() - upper.right()) <= 10;
        });
        header[k] = over ? units >= 3 : units * 2 >= runs.at(k).size();
    }
    for (int k = 0; k < runs.size(); ++k) {
        const QRect rect = runRect(runs.at(k));
        for (int b : runs.at(k))
            boxUsed[b] = true;
        if (header.at(k))
            continue;
        FormScanGrid grid;
        grid.rect = rect;
        grid.cells = static_cast<int>(runs.at(k).size());
        grid.pitch = static_cast<double>(rect.width()) / grid.cells;
        const bool underHeader = std::any_of(runs.cbegin(), runs.cend(), [&](const QList<int>& other) {
            const QRect upper = runRect(other);
            return header.at(runs.indexOf(other)) && std::abs(rect.top() - upper.bottom()) <= 10 &&
                   std::abs(rect.left() - upper.left()) <= 10;
        });
        grid.unitLabels = underHeader || unitCount(runs.at(k), true) >= 3;
        result.grids << grid;

        TemplateItem item = TemplateItem::newItem(QString());
        item.left = rect.left();
        item.top = rect.top();
        item.width = rect.width();
        item.height = rect.height();
        item.alignment = 0; // centred: the spacing falls half before and half after each figure
        const double figure = figureWidthTenths(item.font);
        item.spacing = static_cast<quint16>(std::max(0L, std::lround(grid.pitch - figure)));
        FormScanProposal p;
        if (grid.unitLabels) {
            item.name = QStringLiteral("金额");
            item.type = ItemType::AmountGrid;
            item.statistics = true;
            p.label = QStringLiteral("亿千百十万千百十元角分").right(grid.cells);
        } else {
            item.type = ItemType::DigitGrid;
        }
        p.item = item;
        p.confidence = grid.unitLabels ? 0.9 : 0.6;
        proposals << p;
    }

    // The places for values: boxes that are not cells, and underlines.
    QList<Region> regions;
    for (int b = 0; b < result.boxes.size(); ++b) {
        if (boxUsed.at(b))
            continue;
        const QRect& box = result.boxes.at(b);
        // A frame around other boxes is no place for a value.
        const bool frame = std::any_of(result.boxes.cbegin(), result.boxes.cend(), [&](const QRect& other) {
            return other != box && box.contains(other.center()) && other.width() < box.width();
        });
        if (frame)
            continue;
        Region r;
        r.rect = box;
        r.inner = textsIn(box);
        regions << r;
    }
    for (const QRect& line : std::as_const(result.underlines)) {
        Region r;
        r.underline = true;
        r.rect = QRect(QPoint(line.left(), line.top() - 60), QPoint(line.right(), line.top()));
        r.geometry = 0.8;
        r.inner = textsIn(r.rect);
        regions << r;
    }

    // Words inside a region: a region full of words is a label for its neighbour; a region with
    // words at its left keeps the room after them; date parts split a region.
    QList<bool> textUsed(result.texts.size(), false);
    QList<Region> places;
    for (Region& r : regions) {
        QList<int> words;
        QList<int> dates;
        for (int t : std::as_const(r.inner))
            (isDatePart(result.texts.at(t).text) ? dates : words) << t;
        std::sort(dates.begin(), dates.end(), [&](int a, int b) {
            return result.texts.at(a).rect.left() < result.texts.at(b).rect.left();
        });
        int start = r.rect.left();
        QString label;
        double labelConfidence = 0;
        QRect span;
        for (int t : std::as_const(words)) {
            const FormScanText& text = result.texts.at(t);
            if (!dates.isEmpty() && text.rect.left() > result.texts.at(dates.constFirst()).rect.left())
                continue;
            start = std::max(start, text.rect.right() + 10);
            label += text.text;
            labelConfidence = std::max(labelConfidence, text.confidence);
            span = span.isNull() ? text.rect : span.united(text.rect);
            textUsed[t] = true;
        }
        if (label.isEmpty() && dates.isEmpty() && !r.underline) {
            // Words the page reading missed in a box.
            const FormScanText inside = reader.line(r.rect.adjusted(8, 8, -8, -8), QString(), 0);
            if (inside.confidence >= 0.6 &&
                (inside.text.size() >= 2 || isKnownLabel(cleanLabel(inside.text)))) {
                label = inside.text;
                labelConfidence = inside.confidence;
                span = inside.rect;
                start = std::max(start, inside.rect.right() + 10);
            }
        }
        if (!label.isEmpty()) {
            // Words of one box split apart are read again together.
            FormScanText joined;
            joined.text = label;
            joined.confidence = labelConfidence;
            FormScanText again = betterReading(joined, reader.line(span));
            if (!isKnownLabel(again.text) && !r.underline) {
                // The page reading may have seen only part of the words: the whole box is read.
                const FormScanText inside = reader.line(r.rect.adjusted(8, 8, -8, -8), QString(), 0);
                if (isKnownLabel(cleanLabel(inside.text))) {
                    again = betterReading(again, inside);
                    start = std::max(start, inside.rect.right() + 10);
                }
            }
            label = again.text;
            labelConfidence = again.confidence;
        }
        if (!dates.isEmpty()) {
            for (int t : std::as_const(dates)) {
                const FormScanText& d = result.texts.at(t);
                textUsed[t] = true;
                if (d.rect.left() - start < 40)
                    continue;
                Region part = r;
                part.rect = QRect(QPoint(start, r.rect.top()), QPoint(d.rect.left() - 5, r.rect.bottom()));
                part.isDate = true;
                part.label = d.text;
                part.labelConfidence = d.confidence;
                places << part;
                start = d.rect.right() + 5;
            }
            continue;
        }
        if (!label.isEmpty()) {
            if (r.rect.right() - start < 100) {
                r.consumed = true;
                r.label = label;
                r.labelConfidence = labelConfidence;
                places << r;
                continue;
            }
            r.rect.setLeft(start);
            r.label = label;
            r.labelConfidence = labelConfidence;
        }
        places << r;
    }

    // Words outside: a date part just after a place makes it that part; a label box names the
    // place beside it; words just before a place name it.
    for (int t = 0; t < result.texts.size(); ++t) {
        if (textUsed.at(t))
            continue;
        const FormScanText& text = result.texts.at(t);
        Region* best = nullptr;
        int bestGap = 0;
        for (Region& p : places) {
            if (p.consumed || !p.label.isEmpty())
                continue;
            // Words printed just above the start of an underline name it too.
            if (!sameRow(p.rect, text.rect)) {
                const bool above = p.underline && !isDatePart(text.text) &&
                                   text.rect.bottom() <= p.rect.bottom() &&
                                   p.rect.bottom() - text.rect.bottom() <= 110 &&
                                   std::abs(text.rect.left() - p.rect.left()) <= 60;
                if (above && (!best || 100 < bestGap)) {
                    best = &p;
                    bestGap = 100;
                }
                continue;
            }
            const int gap =
                isDatePart(text.text) ? text.rect.left() - p.rect.right() : p.rect.left() - text.rect.right();
            if (gap < -10 || gap > (isDatePart(text.text) ? 80 : 200))
                continue;
            if (!best || gap < bestGap) {
                best = &p;
                bestGap = gap;
            }
        }
        if (!best)
            continue;
        textUsed[t] = true;
        best->label = isDatePart(text.text) ? text.text : cleanLabel(text.text);
        best->labelConfidence = text.confidence;
        best->isDate = isDatePart(text.text);
    }
    for (const Region& labelBox : std::as_const(places)) {
        if (!labelBox.consumed)
            continue;
        Region* best = nullptr;
        for (Region& p : places) {
            if (p.consumed || !p.label.isEmpty() || p.underline || !sameRow(p.rect, labelBox.rect))
                continue;
            if (std::abs(p.rect.left() - labelBox.rect.right()) <= 10) {
                best = &p;
                break;
            }
        }
        if (best) {
            best->label = labelBox.label;
            best->labelConfidence = labelBox.labelConfidence;
        }
    }
    // 年 月 日 printed on a row without boxes or lines before them: the room between the words
    // before each of them is that part of the date.
    {
        QList<int> loose;
        for (int t = 0; t < result.texts.size(); ++t)
            if (!textUsed.at(t) && isDatePart(result.texts.at(t).text))
                loose << t;
        std::sort(loose.begin(), loose.end(), [&](int a, int b) {
            return result.texts.at(a).rect.left() < result.texts.at(b).rect.left();
        });
        for (int t : std::as_const(loose)) {
            const FormScanText& part = result.texts.at(t);
            // The nearest words or date part to the left on the same row.
            int from = -1;
            for (int u = 0; u < result.texts.size(); ++u) {
                const FormScanText& other = result.texts.at(u);
                if (u != t && sameRow(other.rect, part.rect) && other.rect.right() < part.rect.left() &&
                    (from < 0 || other.rect.right() > result.texts.at(from).rect.right()))
                    from = u;
            }
            if (from < 0)
                continue;
            const int left = result.texts.at(from).rect.right() + 10;
            const int right = part.rect.left() - 5;
            if (right - left < 60 || right - left > 800)
                continue;
            Region r;
            r.rect = QRect(QPoint(left, part.rect.top() - 10), QPoint(right, part.rect.bottom() + 10));
            r.geometry = 0.7;
            r.isDate = true;
            r.label = part.text;
            r.labelConfidence = part.confidence;
            places << r;
            textUsed[t] = true;
        }
    }
    // A month and a day without a year: the place just before the month on its row is the year,
    // whose 年 went unread.
    for (const Region& month : std::as_const(places)) {
        if (!month.isDate || month.label != kDateParts.mid(1, 1))
            continue;
        const bool hasYear = std::any_of(places.cbegin(), places.cend(), [&](const Region& p) {
            return p.isDate && p.label == kDateParts.left(1) && sameRow(p.rect, month.rect);
        });
        Region* before = nullptr;
        for (Region& p : places)
            if (!hasYear && !p.consumed && !p.isDate && sameRow(p.rect, month.rect) &&
                p.rect.right() <= month.rect.left() && month.rect.left() - p.rect.right() <= 150 &&
                (!before || p.rect.right() > before->rect.right()))
                before = &p;
        if (before) {
            before->isDate = true;
            before->label = kDateParts.left(1);
        }
    }
    // Three date parts on a row are 年 月 日 in the order the form prints them, whatever single
    // character was misread; they are in capitals when the words before them say 大写.
    bool capitalDate = false;
    for (Region& first : places) {
        if (!first.isDate)
            continue;
        QList<Region*> row;
        for (Region& p : places)
            if (p.isDate && sameRow(p.rect, first.rect))
                row << &p;
        std::sort(row.begin(), row.end(),
                  [](const Region* a, const Region* b) { return a->rect.left() < b->rect.left(); });
        if (row.size() == 3)
            for (int k = 0; k < 3; ++k)
                row[k]->label = kDateParts.at(k);
        for (const Region& p : std::as_const(places))
            if (p.consumed && sameRow(p.rect, row.constFirst()->rect) &&
                p.rect.right() <= row.constFirst()->rect.left() + 10 &&
                p.label.contains(QStringLiteral("大写")))
                capitalDate = true;
        for (const FormScanText& t : std::as_const(result.texts))
            if (sameRow(t.rect, row.constFirst()->rect) &&
                t.rect.right() <= row.constFirst()->rect.left() + 10 &&
                t.text.contains(QStringLiteral("大写")))
                capitalDate = true;
    }

    for (const Region& p : std::as_const(places)) {
        if (p.consumed)
            continue;
        TemplateItem item = TemplateItem::newItem(QString());
        item.left = p.rect.left();
        item.top = p.rect.top();
        item.width = p.rect.width();
        item.height = p.rect.height();
        FormScanProposal proposal;
        if (p.isDate) {
            item.name = p.label;
            const QChar c = p.label.at(0);
            if (c == QChar(0x5E74))
                item.type = capitalDate ? ItemType::YearCapital : ItemType::Year;
            else if (c == QChar(0x6708))
                item.type = capitalDate ? ItemType::MonthCapital : ItemType::Month;
            else
                item.type = capitalDate ? ItemType::DayCapital : ItemType::Day;
            proposal.label = p.label;
        } else if (!p.label.isEmpty()) {
            FormScan::applyLabel(item, p.label);
            proposal.label = p.label;
        }
        // A small square box is ticked, not written in.
        if (!p.underline && !p.isDate && p.rect.width() <= 80 && p.rect.height() <= 80 &&
            std::abs(p.rect.width() - p.rect.height()) <= 15 && !ItemTypes::isAmount(item.type)) {
            item.type = ItemType::CheckBox;
            item.relation.clear();
        }
        proposal.item = item;
        proposal.confidence = p.geometry * (proposal.label.isEmpty() ? 0.5 : p.labelConfidence);
        proposals << proposal;
    }

    // Reading order: lines from top to bottom, left to right on a line.
    std::stable_sort(proposals.begin(), proposals.end(),
                     [](const FormScanProposal& a, const FormScanProposal& b) {
                         const int dy = a.item.top - b.item.top;
                         if (std::abs(dy) > 30)
                             return dy < 0;
                         return a.item.left < b.item.left;
                     });
    // Unnamed items are named by where they are, now that their order is known.
    int unnamed = 0;
    for (FormScanProposal& p : proposals)
        if (p.label.isEmpty() && p.item.name.isEmpty())
            p.item.name = QStringLiteral("项目%1").arg(++unnamed);

    // Value rules between the proposals: one lookup per side of the payment, its other columns
    // following it; one amount typed in, the others following it; a year tied to its month and day.
    for (const Side side : {Side::Payee, Side::Drawer}) {
        const ItemType lookupType = side == Side::Payee ? ItemType::BusinessUnit : ItemType::OwnUnit;
        int lookup = -1;
        for (int i = 0; i < proposals.size() && lookup < 0; ++i) {
            const LabelRule* rule = ruleFor(proposals.at(i).label);
            if (rule && rule->side == side && rule->type == lookupType &&
                (QString::fromUtf8(rule->field) == QStringLiteral("单位名称") ||
                 QString::fromUtf8(rule->field) == QStringLiteral("开户名称")))
                lookup = i;
        }
        for (int i = 0; i < proposals.size() && lookup < 0; ++i) {
            const LabelRule* rule = ruleFor(proposals.at(i).label);
            if (rule && rule->side == side)
                lookup = i;
        }
        if (lookup < 0)
            continue;
        TemplateItem& lookupItem = proposals[lookup].item;
        lookupItem.type = lookupType;
        lookupItem.showInput = true;
        for (int i = 0; i < proposals.size(); ++i) {
            const LabelRule* rule = ruleFor(proposals.at(i).label);
            if (i == lookup || !rule || rule->side != side)
                continue;
            TemplateItem& item = proposals[i].item;
            item.type = ItemType::Text;
            item.showInput = false;
            item.relation = lookupItem.name + QLatin1Char('-') + QString::fromUtf8(rule->field);
        }
    }
    {
        int typed = -1;
        for (const ItemType kind : {ItemType::AmountGrid, ItemType::AmountFigures, ItemType::AmountCapital}) {
            for (int i = 0; i < proposals.size() && typed < 0; ++i)
                if (proposals.at(i).item.type == kind)
                    typed = i;
        }
        for (int i = 0; i < proposals.size() && typed >= 0; ++i) {
            TemplateItem& item = proposals[i].item;
            if (i != typed && ItemTypes::isAmount(item.type)) {
                item.showInput = false;
                item.relation = proposals.at(typed).item.name;
            }
        }
    }

    // Check boxes side by side on a row are one choice: they exclude each other.
    {
        quint8 group = 0;
        for (int i = 0; i < proposals.size(); ++i) {
            TemplateItem& first = proposals[i].item;
            if (first.type != ItemType::CheckBox || first.interlockGroup != 0)
                continue;
            QList<int> row{i};
            for (int j = i + 1; j < proposals.size(); ++j) {
                const TemplateItem& other = proposals.at(j).item;
                if (other.type == ItemType::CheckBox && other.interlockGroup == 0 &&
                    sameRow(QRect(first.left, first.top, first.width, first.height),
                            QRect(other.left, other.top, other.width, other.height)))
                    row << j;
            }
            if (row.size() < 2)
                continue;
            ++group;
            for (int k : row)
                proposals[k].item.interlockGroup = group;
        }
    }
    // Names are unique within a template.
    std::map<QString, int> seen;
    for (FormScanProposal& p : proposals) {
        const int n = ++seen[p.item.name];
        if (n > 1)
            p.item.name += QString::number(n);
    }
    {
        QString month, day;
        int year = -1;
        for (int i = 0; i < proposals.size(); ++i) {
            const ItemType t = proposals.at(i).item.type;
            if (ItemTypes::isYear(t) && year < 0)
                year = i;
            else if (ItemTypes::isMonth(t) && month.isEmpty())
                month = proposals.at(i).item.name;
            else if (ItemTypes::isDay(t) && day.isEmpty())
                day = proposals.at(i).item.name;
        }
        if (year >= 0 && !month.isEmpty() && !day.isEmpty())
            proposals[year].item.relation = month + QLatin1Char('-') + day;
    }
    result.proposals = proposals;
    report(100);
    return result;
}

} // namespace FormScan

// The module's entry, loaded by FormScanModule. Nothing is thrown across it: the recogniser's and
// the image library's own exceptions become the operator's message here.
extern "C" Q_DECL_EXPORT bool tarvel_formscan_scan_file(const QString& path, const FormScanOptions& options,
                                                        FormScanResult& result, QString& error) {
    try {
        result = FormScan::scanFile(path, options);
        return true;
    } catch (const FormScanError& e) {
        error = e.message();
    } catch (const std::bad_alloc&) {
        error = QStringLiteral("内存不足，无法识别这个扫描件");
    } catch (const std::exception& e) {
        error = QStringLiteral("识别扫描件时出错：%1").arg(QString::fromLocal8Bit(e.what()));
    }
    return false;
}
static_assert(std::is_same_v<decltype(&tarvel_formscan_scan_file), FormScanModule::Entry>);
