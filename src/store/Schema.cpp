#include "store/Schema.h"

#include "store/BillStore.h"
#include "store/Database.h"
#include "store/Dialect.h"
#include "store/StoreError.h"
#include "store/StoreFault.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>

#include <algorithm>

namespace Schema {

namespace {
Sql::ColumnDef key(const QString& name) {
    return {name, QStringLiteral("INTEGER"), true, true};
}
Sql::ColumnDef text(const QString& name) {
    return {name, QStringLiteral("VARCHAR(255)"), false, false};
}
Sql::ColumnDef memo(const QString& name) {
    return {name, QStringLiteral("TEXT"), false, false};
}
Sql::ColumnDef integer(const QString& name) {
    return {name, QStringLiteral("INTEGER"), false, false};
}

QList<Sql::ColumnDef> keyed(const QString& keyName, const QStringList& cols, bool longText = false) {
    QList<Sql::ColumnDef> defs{key(keyName)};
    for (const QString& c : cols)
        defs << (longText ? memo(c) : text(c));
    return defs;
}

QStringList split(const char* list) {
    return QString::fromUtf8(list).split(QLatin1Char('|'));
}
} // namespace

QStringList ownAccountColumns() {
    return split("开户名称|银行帐号|开户总行|开户银行|银行地址(省)|银行地址(市)|银行详细地址");
}
QStringList businessUnitColumns() {
    return split("单位名称|银行帐号|开户银行|银行地址(省)|银行地址(市)|识别码");
}
QStringList purposeColumns() {
    return split("用途|识别码");
}
QStringList contactColumns() {
    return split(
        "姓名|性别|年龄|民族|身份证|公司|部门|职务|国家/地区|邮政编码|省/自治区|市/县|业务地址|住宅地址|"
        "电话|移动电话|传真号|电子邮箱|识别码");
}
QStringList otherContentColumns() {
    return split("票据种类|退票理由|经办人|电话号码");
}

QString leafReminderColumn() {
    return QStringLiteral("空白票据提醒");
}

QStringList defaultTypeNames() {
    return split("支票|进帐单|电汇|汇票|商业承兑汇票|贷记凭证|本票|业务委托书|特种发票");
}

QList<Sql::ColumnDef> pageTableColumns() {
    return {key(QStringLiteral("ID")),
            integer(QStringLiteral("票据类型")),
            text(QStringLiteral("票据名称")),
            text(QStringLiteral("图形文件")),
            integer(QStringLiteral("票据宽")),
            integer(QStringLiteral("票据长")),
            integer(QStringLiteral("票据左空")),
            integer(QStringLiteral("票据顶空")),
            integer(QStringLiteral("打印方向")),
            integer(QStringLiteral("币种选择")),
            text(QStringLiteral("图象数据格式")),
            {QStringLiteral("图象数据"), QStringLiteral("BLOB"), false, false},
            integer(QStringLiteral("打印背景")),
            text(QStringLiteral("票据类型名称"))};
}

QList<Sql::ColumnDef> itemTableColumns() {
    QList<Sql::ColumnDef> cols{key(QStringLiteral("BillItemNum"))};
    const QStringList names =
        split("设置项目名称|横向位置|纵向位置|宽度|高度|字体|字间距|打印对齐|是否打印|设置项类型|"
              "是否显示输入|计算方法|设置项关系|互锁组|显示标题|打印后缀|查询|统计");
    const QStringList texts = split("设置项目名称|字体|计算方法|设置项关系");
    for (const QString& n : names)
        cols << (texts.contains(n) ? text(n) : integer(n));
    return cols;
}

namespace {
struct TableDef {
    QString name;
    QList<Sql::ColumnDef> columns;
};

QList<TableDef> billStoreTables() {
    return {
        {QStringLiteral("主控"),
         {key(QStringLiteral("BillSetNum")), integer(QStringLiteral("票据类型")),
          text(QStringLiteral("票据名称")), text(QStringLiteral("类型设置名")),
          text(QStringLiteral("基本设置名")), text(QStringLiteral("历史文件名")),
          text(QStringLiteral("预开票名")), text(QStringLiteral("自动计数名")),
          integer(BillStore::placementColumn()), integer(leafReminderColumn()),
          memo(BillStore::inputOrderColumn())}},
        {QStringLiteral("其他内容"), keyed(QStringLiteral("ID"), otherContentColumns(), true)},
        {QStringLiteral("本单位帐户"), keyed(QStringLiteral("ID"), ownAccountColumns())},
        {QStringLiteral("业务单位"), keyed(QStringLiteral("ID"), businessUnitColumns())},
        {QStringLiteral("票据用途"), keyed(QStringLiteral("ID"), purposeColumns(), true)},
        {QStringLiteral("联系人"), keyed(QStringLiteral("ID"), contactColumns())},
        {QStringLiteral("作废记录"),
         {key(QStringLiteral("ID")), text(QStringLiteral("历史文件名")),
          integer(QStringLiteral("HistoryNumber")), text(QStringLiteral("作废原因")),
          text(QStringLiteral("作废时间"))}},
        // Prints between their reservation and their history row (see PrintReservations).
        {QStringLiteral("打印预留"),
         {key(QStringLiteral("ID")), text(QStringLiteral("历史文件名")), text(QStringLiteral("票据")),
          integer(QStringLiteral("HistoryNumber")), memo(QStringLiteral("记录内容")),
          text(QStringLiteral("自动计数名")), memo(QStringLiteral("原自动计数")),
          text(QStringLiteral("操作员")), text(QStringLiteral("计算机")), integer(QStringLiteral("进程")),
          text(QStringLiteral("进程开始")), text(QStringLiteral("打印机")),
          integer(QStringLiteral("打印任务")), text(QStringLiteral("任务标题")), text(QStringLiteral("状态")),
          text(QStringLiteral("原因")), text(QStringLiteral("时间")), text(QStringLiteral("纸号"))}},
        // Who printed each history record, where, on which printer and leaf.
        {QStringLiteral("打印经过"),
         {key(QStringLiteral("ID")), text(QStringLiteral("历史文件名")),
          integer(QStringLiteral("HistoryNumber")), text(QStringLiteral("操作员")),
          text(QStringLiteral("计算机")), text(QStringLiteral("打印机")), integer(QStringLiteral("打印任务")),
          text(QStringLiteral("纸号"))}},
        {QStringLiteral("审计日志"),
         {key(QStringLiteral("ID")), text(QStringLiteral("时间")), text(QStringLiteral("操作员")),
          text(QStringLiteral("计算机")), text(QStringLiteral("动作")), memo(QStringLiteral("对象")),
          memo(QStringLiteral("详情")), text(QStringLiteral("校验"))}},
        // The register of blank leaves: books bought from the bank and each of their leaves.
        {QStringLiteral("票据本"),
         {key(QStringLiteral("ID")), text(QStringLiteral("历史文件名")), text(QStringLiteral("帐户")),
          text(QStringLiteral("首张号码")), integer(QStringLiteral("张数")), text(QStringLiteral("领用日期")),
          integer(QStringLiteral("已关闭"))}},
        {QStringLiteral("票据纸"),
         {key(QStringLiteral("ID")), integer(QStringLiteral("票据本")), text(QStringLiteral("历史文件名")),
          text(QStringLiteral("号码")), text(QStringLiteral("状态")),
          integer(QStringLiteral("HistoryNumber")), memo(QStringLiteral("原因")),
          text(QStringLiteral("日期")), memo(QStringLiteral("收款人")), text(QStringLiteral("金额")),
          integer(QStringLiteral("货币种类")), memo(QStringLiteral("用途")), text(QStringLiteral("操作员")),
          text(QStringLiteral("时间"))}},
        // The two-person rule: limits per bill and currency, bills waiting for approval, and the
        // supervisor's password hash of the embedded store.
        {QStringLiteral("审核限额"),
         {key(QStringLiteral("ID")), text(QStringLiteral("历史文件名")), integer(QStringLiteral("货币种类")),
          text(QStringLiteral("限额"))}},
        {QStringLiteral("审核"),
         {key(QStringLiteral("ID")), text(QStringLiteral("历史文件名")), text(QStringLiteral("票据")),
          integer(QStringLiteral("货币种类")), text(QStringLiteral("金额")), memo(QStringLiteral("内容")),
          text(QStringLiteral("摘要")), text(QStringLiteral("状态")), text(QStringLiteral("制单人")),
          text(QStringLiteral("制单时间")), text(QStringLiteral("审核人")), text(QStringLiteral("审核时间")),
          memo(QStringLiteral("原因")), integer(QStringLiteral("HistoryNumber"))}},
        {QStringLiteral("主管口令"), {key(QStringLiteral("ID")), memo(QStringLiteral("口令摘要"))}}};
}

// The pictures a shared store keeps for every desk.
TableDef pictureTable() {
    return {BillStore::pictureTable(),
            {{QStringLiteral("文件名"), QStringLiteral("VARCHAR(255)"), true, false},
             {QStringLiteral("图片"), QStringLiteral("BLOB"), false, false}}};
}

QList<TableDef> defineTables() {
    return {{QStringLiteral("票据类型表"),
             {text(QStringLiteral("类型名称")), integer(QStringLiteral("同类型计数"))}},
            {QStringLiteral("票据类型"), pageTableColumns()},
            {QStringLiteral("基本设置项"), itemTableColumns()},
            {QStringLiteral("业务单位"), keyed(QStringLiteral("ID"), businessUnitColumns())},
            {QStringLiteral("本单位帐户"), keyed(QStringLiteral("ID"), ownAccountColumns())},
            {QStringLiteral("联系人"), keyed(QStringLiteral("ID"), contactColumns())}};
}

// Creates the tables of the list that the database lacks (existing names those it has), all in
// one transaction.
void createMissing(const QSqlDatabase& db, QList<TableDef> tables, const QStringList& existing) {
    if (Dialect::isPostgres(db) && tables.constFirst().name == BillStore::masterTable())
        tables << pictureTable();
    const auto missing = [&](const TableDef& t) { return !existing.contains(t.name); };
    if (std::none_of(tables.cbegin(), tables.cend(), missing))
        return;
    Sql::Transaction tx(db);
    for (const TableDef& t : tables)
        if (missing(t))
            Sql::createTable(db, t.name, t.columns);
    tx.commit();
}

void createMissing(const QSqlDatabase& db, const QList<TableDef>& tables) {
    createMissing(db, tables, Sql::tableNames(db));
}

// Columns that came after a table was first made, each with its table: a store made before gains
// them empty, which every reader takes as the old behaviour (定位方式 NULL is 经典, 空白票据提醒 NULL
// is the default reminder, 输入顺序 NULL is reading order).
QList<std::pair<QString, Sql::ColumnDef>> laterColumns() {
    return {{BillStore::masterTable(), integer(BillStore::placementColumn())},
            {BillStore::masterTable(), integer(leafReminderColumn())},
            {BillStore::masterTable(), memo(BillStore::inputOrderColumn())}};
}

// Adds the later columns that the existing tables of the list lack, in one transaction.
void addMissingColumns(const QSqlDatabase& db, const QList<TableDef>& tables, const QStringList& existing) {
    QList<std::pair<QString, Sql::ColumnDef>> missing;
    for (const auto& [table, column] : laterColumns()) {
        const bool listed = std::any_of(tables.cbegin(), tables.cend(),
                                        [&table = table](const TableDef& t) { return t.name == table; });
        if (listed && existing.contains(table) && !Sql::columnNames(db, table).contains(column.name))
            missing.append({table, column});
    }
    if (missing.isEmpty())
        return;
    Sql::Transaction tx(db);
    for (const auto& [table, column] : missing)
        Sql::addColumn(db, table, column);
    tx.commit();
}

StoreFault notAStore(const QString& path) {
    return StoreFault(
        StoreFault::Cause::NotAStore,
        QStringLiteral(
            "文件 %1 不是本程序的数据库，程序不会改写它。\n请把它移到别处，或用备份文件恢复后再启动。")
            .arg(QDir::toNativeSeparators(path)));
}

StoreFault diskFull(const QString& path) {
    return StoreFault(StoreFault::Cause::DiskFull,
                      QStringLiteral("磁盘空间不足：文件夹 %1 所在的磁盘已满，无法打开数据库。\n"
                                     "请腾出磁盘空间后再试。")
                          .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath())),
                      QStringLiteral("磁盘空间不足"));
}

// The start of a database file: every SQLite database begins with 16 bytes of its own, and
// bytes 18 and 19 are 2 once it is in WAL mode. Empty for an empty or unreadable file.
QByteArray headerOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(20) : QByteArray();
}

bool isSqlite(const QByteArray& header) {
    return header.isEmpty() || header.startsWith(QByteArrayLiteral("SQLite format 3\0"));
}

bool inWalMode(const QByteArray& header) {
    return header.size() >= 20 && header.at(18) == 2 && header.at(19) == 2;
}

// The tables of a file, read without writing to it. Opening a store switches it to WAL mode, a
// change of the file that a file of another program must not get.
QStringList tablesReadOnly(const QString& path) {
    const QString connection = QStringLiteral("SchemaCheck@%1").arg(path);
    QStringList names;
    try {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(path);
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (!db.open())
                throw StoreError(db.lastError().text());
            names = Sql::tableNames(db);
        }
        QSqlDatabase::removeDatabase(connection);
    } catch (...) {
        QSqlDatabase::removeDatabase(connection);
        throw;
    }
    return names;
}

bool holdsOthersTables(const QStringList& existing, const QList<TableDef>& tables) {
    return !existing.isEmpty() && !existing.contains(tables.constFirst().name);
}

// Why an SQLite file of the folder could not be opened or read, by its cause.
StoreFault openFailure(const QString& path, const StoreError& error) {
    const auto* fault = dynamic_cast<const StoreFault*>(&error);
    const StoreFault::Cause cause = fault ? fault->cause() : StoreFault::Cause::Other;
    const QString reason = fault ? fault->reason() : error.message();
    switch (cause) {
    case StoreFault::Cause::DiskFull:
        return diskFull(path);
    case StoreFault::Cause::NotAStore:
        return *fault;
    case StoreFault::Cause::Damaged:
        return StoreFault(StoreFault::Cause::Damaged,
                          QStringLiteral("数据库文件 %1 已损坏，程序不会改写它。\n请用备份文件恢复后再启动。")
                              .arg(QDir::toNativeSeparators(path)),
                          reason);
    default:
        return StoreFault(
            cause, QStringLiteral("无法打开数据库文件 %1：%2").arg(QDir::toNativeSeparators(path), reason),
            reason);
    }
}

// A new database file is made complete under a scratch name and only then renamed into place, so
// an interrupted first start never leaves a file that looks like a store but is not one.
void createFresh(const QString& path, const QList<TableDef>& tables) {
    const QString scratch = path + QStringLiteral(".new");
    const auto removeScratch = [&scratch] {
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(scratch + QLatin1String(suffix));
    };
    removeScratch();
    const QString connection = QStringLiteral("SchemaCreate@%1").arg(path);
    QString failure;
    bool full = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(scratch);
        if (!db.open()) {
            failure = db.lastError().text();
        } else {
            try {
                createMissing(db, tables);
            } catch (const StoreFault& e) {
                failure = e.reason();
                full = e.cause() == StoreFault::Cause::DiskFull;
            } catch (const StoreError& e) {
                failure = e.message();
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    if (failure.isEmpty() && !QFile::rename(scratch, path))
        failure = QStringLiteral("无法把临时文件改名为数据库文件");
    if (!failure.isEmpty()) {
        removeScratch();
        if (full)
            throw diskFull(path);
        throw StoreError(
            QStringLiteral("无法建立数据库文件 %1：%2").arg(QDir::toNativeSeparators(path), failure));
    }
}

// An existing file must be one of ours. An empty database (a start killed before the tables
// were made) and one that lost some of our tables get the missing tables. A file that is no SQLite
// database, or one that holds tables but not our first one, is another program's and is left
// untouched; any other failure is told by its cause (a full disk, a damaged file, an unreachable
// server).
void completeExisting(Db which, const QString& path, const QList<TableDef>& tables) {
    const bool shared = which == Db::Bill && Database::isShared();
    const QByteArray header = shared ? QByteArray() : headerOf(path);
    if (!isSqlite(header))
        throw notAStore(path);
    try {
        // A file in WAL mode has been opened as a store before; any other is looked at first.
        if (!shared && !header.isEmpty() && !inWalMode(header) &&
            holdsOthersTables(tablesReadOnly(path), tables))
            throw notAStore(path);
        const QSqlDatabase db = Database::get(which);
        const QStringList existing = Sql::tableNames(db);
        if (holdsOthersTables(existing, tables))
            throw notAStore(path);
        addMissingColumns(db, tables, existing);
        createMissing(db, tables, existing);
    } catch (const StoreError& e) {
        Database::close(which);
        if (shared)
            throw;
        throw openFailure(path, e);
    }
}
} // namespace

void createBillStoreTables(const QSqlDatabase& db) {
    createMissing(db, billStoreTables());
}

void createDefineTables(const QSqlDatabase& db) {
    createMissing(db, defineTables());
}

void ensureDatabases() {
    for (const Db which : {Db::Bill, Db::Define}) {
        const QString path = Database::filePath(which);
        const QList<TableDef> tables = which == Db::Bill ? billStoreTables() : defineTables();
        if (which == Db::Bill && Database::isShared())
            completeExisting(which, Database::location(which), tables);
        else if (QFileInfo::exists(path))
            completeExisting(which, path, tables);
        else
            createFresh(path, tables);
    }
}

} // namespace Schema
