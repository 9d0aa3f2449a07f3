#include "browser/MainWindow.h"

#include "browser/Artwork.h"
#include "browser/EntryComposer.h"
#include "browser/EntryView.h"
#include "browser/Look.h"
#include "browser/ResultSetModel.h"
#include "browser/ToolbarButton.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace canonix::browser {

using namespace canonix::store;

const QString MainWindow::kFirstCategory =
    QStringLiteral("Books Related to the Internal Classic 内经类(內經類)");

namespace {

const QString kNote = QStringLiteral("Note!");
const QString kError = QStringLiteral("Error\uFF01");

// Leading and trailing ordinary spaces (U+0020) removed, nothing else.
QString trimSpaces(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == QLatin1Char(' '))
        ++begin;
    while (end > begin && text[end - 1] == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

QString idText(const ResultSet& rs)
{
    return rs.field(names::id).value_or(QString());
}

// The window is a plain QWidget, which accessibility reports as a pane;
// screen readers look for a window (an AT-SPI frame) to read its title and
// to find its parts.
QAccessibleInterface* windowAccessible(const QString& key, QObject* object)
{
    if (key == QLatin1String("canonix::browser::MainWindow") && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

MainWindow::MainWindow(const Connection& connection, MainWindowPorts ports,
                       const QString& programFolder, QWidget* parent)
    : QWidget(parent)
    , m_connection(connection)
    , m_ports(ports)
    , m_programFolder(programFolder)
{
    static const bool accessibleWindow = (QAccessible::installFactory(windowAccessible), true);
    Q_UNUSED(accessibleWindow);
    setObjectName(QStringLiteral("frmmain"));
    setWindowTitle(QStringLiteral("Canonix"));
    setWindowIcon(QIcon(Artwork::path(QStringLiteral("icon.svg"))));
    setFont(serifFont(10.5));
    buildControls();
    buildShortcuts();
}

MainWindow::~MainWindow()
{
    // The controls outlive this body (QWidget deletes them later) and may
    // still signal, e.g. the category box when its text part loses the
    // focus: cut them off before the result sets go, and unbind the model.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
    m_model->bind(nullptr);
}

QString MainWindow::catalogueCountText(qsizetype n)
{
    return QStringLiteral("There are %1 records in the current catalogue.").arg(n);
}

QString MainWindow::categoryCountText(qsizetype n)
{
    return QStringLiteral("There are %1 records in the current categories.").arg(n);
}

QString MainWindow::matchCountText(qsizetype n)
{
    return QStringLiteral("There are %1 matching records!").arg(n);
}

void MainWindow::buildControls()
{
    m_banner = new Banner(this);
    m_banner->setObjectName(QStringLiteral("ShockwaveFlash0"));
    m_banner->setGeometry(twipsRect(0, 0, 9030, 525));

    m_Cmbhyname = new QComboBox(this);
    m_Cmbhyname->setObjectName(QStringLiteral("Cmbhyname"));
    m_Cmbhyname->setGeometry(twipsRect(120, 600, 7065, 360));
    m_Cmbhyname->setEditable(true);
    m_Cmbhyname->setInsertPolicy(QComboBox::NoInsert);
    m_Cmbhyname->setFont(songFont(12));
    m_Cmbhyname->setAccessibleName(QStringLiteral("Category"));
    // On Linux a combo box is announced by its current text: the text part,
    // which holds the focus, and the drop-down list carry the names.
    m_Cmbhyname->setAccessibleDescription(QStringLiteral("Category"));
    m_Cmbhyname->lineEdit()->setAccessibleName(QStringLiteral("Category"));
    m_Cmbhyname->view()->setAccessibleName(QStringLiteral("Categories"));
    m_Cmbhyname->setStyleSheet(QStringLiteral(
        "QComboBox { background: rgb(75,75,75); color: rgb(192,255,255); border: 1px solid "
        "rgb(40,40,40); padding-left: 3px; }"
        "QComboBox QLineEdit { background: rgb(75,75,75); color: rgb(192,255,255); "
        "selection-background-color: rgb(120,150,150); }"
        "QComboBox QAbstractItemView { background: rgb(75,75,75); color: rgb(192,255,255); "
        "selection-background-color: rgb(110,140,140); }"));
    connect(m_Cmbhyname, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && !m_resettingBox)
            FilterByCategory();
    });
    connect(m_Cmbhyname, &QComboBox::activated, this, &MainWindow::onCategoryActivated);

    m_lblcount = new QLabel(this);
    m_lblcount->setObjectName(QStringLiteral("lblcount"));
    m_lblcount->setGeometry(twipsRect(4680, 1080, 9135, 375));
    m_lblcount->setFont(songFont(12));
    m_lblcount->setAttribute(Qt::WA_TranslucentBackground);
    m_lblcount->setAccessibleDescription(QStringLiteral("Record count"));

    auto* gridFrame = new QWidget(this);
    gridFrame->setObjectName(QStringLiteral("DataGrid1Frame"));
    gridFrame->setGeometry(twipsRect(120, 1320, 4305, 9045));
    auto* gridLayout = new QVBoxLayout(gridFrame);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);
    auto* caption = new QLabel(QStringLiteral("Catalogue"), gridFrame);
    caption->setObjectName(QStringLiteral("DataGrid1Caption"));
    caption->setAlignment(Qt::AlignCenter);
    caption->setFont(songFont(12));
    caption->setStyleSheet(QStringLiteral(
        "background: rgb(120,104,80); color: rgb(255,250,230); border: 1px solid rgb(90,76,58);"
        "padding: 2px;"));
    gridLayout->addWidget(caption);

    m_DataGrid1 = new QTableView(gridFrame);
    m_DataGrid1->setObjectName(QStringLiteral("DataGrid1"));
    m_DataGrid1->setAccessibleName(QStringLiteral("Catalogue"));
    m_DataGrid1->setFont(songFont(12));
    m_DataGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_DataGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_DataGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    m_DataGrid1->setWordWrap(false);
    m_DataGrid1->setTabKeyNavigation(false);
    m_DataGrid1->setTextElideMode(Qt::ElideRight);
    m_DataGrid1->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_DataGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_DataGrid1->verticalHeader()->setDefaultSectionSize(qRound(23 * 96 / 72.0));
    m_DataGrid1->verticalHeader()->setFixedWidth(14);
    m_DataGrid1->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_DataGrid1->horizontalHeader()->setFont(songFont(12));
    m_DataGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_DataGrid1->horizontalHeader()->setFixedHeight(2 * QFontMetrics(songFont(12)).height() + 4);
    m_DataGrid1->horizontalHeader()->setHighlightSections(false);
    m_DataGrid1->horizontalHeader()->setStretchLastSection(false);
    m_DataGrid1->setStyleSheet(QStringLiteral(
        "QTableView { background: rgb(255,255,192); color: rgb(28,69,74); gridline-color: "
        "rgb(214,208,150); selection-background-color: rgb(28,69,74); selection-color: "
        "rgb(255,255,192); border: 1px solid rgb(150,140,100); }"
        "QHeaderView::section { background: rgb(236,228,196); color: rgb(28,69,74); border: 0; "
        "border-right: 1px solid rgb(200,190,150); border-bottom: 1px solid rgb(200,190,150); "
        "padding-left: 3px; }"));
    m_model = new ResultSetModel(this);
    m_DataGrid1->setModel(m_model);
    m_DataGrid1->verticalHeader()->setVisible(false);
    connect(m_DataGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { onCurrentRowChanged(current.row()); });
    m_DataGrid1->installEventFilter(this);
    gridLayout->addWidget(m_DataGrid1, 1);

    m_RTxtneirong = new EntryView(this);
    m_RTxtneirong->setGeometry(twipsRect(4710, 1395, 9080, 9040));
    m_RTxtneirong->setFont(serifFont(9.75));
    m_RTxtneirong->document()->setDefaultFont(serifFont(9.75));
    m_RTxtneirong->setFrameShape(QFrame::NoFrame);
    m_RTxtneirong->document()->setDocumentMargin(10);
    connect(m_RTxtneirong, &EntryView::copyRequested, this, &MainWindow::CopySelection);
    m_lblcount->raise(); // the view's top edge must not clip the label's descenders

    m_txtselect = new QLineEdit(this);
    m_txtselect->setObjectName(QStringLiteral("txtselect"));
    m_txtselect->setGeometry(twipsRect(11950, 650, 2370, 405));
    m_txtselect->setFont(songFont(14.25));
    m_txtselect->setFrame(false);
    m_txtselect->setAccessibleName(QStringLiteral("Search terms"));
    m_txtselect->setToolTip(QStringLiteral("Search terms: Enter searches"));
    m_txtselect->installEventFilter(this);
    connect(m_txtselect, &QLineEdit::returnPressed, this, [this] {
        // Enter hands the focus to the Search button, which searches.
        if (ToolbarButton* search = button(QStringLiteral("Search")))
            search->setFocus(Qt::OtherFocusReason);
        Search();
    });

    auto makeOption = [this](const char* name, const QString& accessible, QRect rect) {
        auto* option = new QRadioButton(this);
        option->setObjectName(QLatin1String(name));
        option->setGeometry(rect);
        option->setFont(songFont(9));
        option->setAccessibleName(accessible);
        option->setAutoFillBackground(false);
        return option;
    };
    m_opbnmh = makeOption("opbnmh", QStringLiteral("vague search"), twipsRect(9480, 330, 200, 200));
    m_opbnmc =
        makeOption("opbnmc", QStringLiteral("search by title"), twipsRect(9480, 610, 210, 200));
    auto* modes = new QButtonGroup(this);
    modes->addButton(m_opbnmh);
    modes->addButton(m_opbnmc);

    struct ToolbarPlace {
        const char* name;
        const char* face;
        const char* tip;
        QRect rect;
    };
    const ToolbarPlace places[] = {
        {"ShockwaveFlash2", "copy", "Copy", twipsRect(14220, 7690, 690, 690)},
        {"ShockwaveFlash1", "exit", "Exit", twipsRect(14220, 9600, 840, 840)},
        {"ShockwaveFlash4", "help", "Help", twipsRect(14220, 8650, 840, 840)},
        {"ShockwaveFlash6", "search", "Search", twipsRect(11970, 240, 1935, 375)},
        {"ShockwaveFlash7", "previous", "Previous", twipsRect(13875, 3240, 750, 450)},
        {"ShockwaveFlash8", "next", "Next", twipsRect(13875, 3840, 750, 450)},
        {"ShockwaveFlash9", "first", "First", twipsRect(13875, 4440, 750, 450)},
        {"ShockwaveFlash10", "last", "Last", twipsRect(13875, 5040, 750, 450)},
    };
    for (const ToolbarPlace& place : places) {
        auto* b = new ToolbarButton(QLatin1String(place.face), QLatin1String(place.tip), this);
        b->setObjectName(QLatin1String(place.name));
        b->setGeometry(place.rect);
        m_buttons << b;
    }
    connect(button(QStringLiteral("Copy")), &QAbstractButton::clicked, this,
            &MainWindow::CopySelection);
    connect(button(QStringLiteral("Exit")), &QAbstractButton::clicked, this,
            &MainWindow::exitRequested);
    connect(button(QStringLiteral("Help")), &QAbstractButton::clicked, this, &MainWindow::OpenHelp);
    connect(button(QStringLiteral("Search")), &QAbstractButton::clicked, this, &MainWindow::Search);
    connect(button(QStringLiteral("Previous")), &QAbstractButton::clicked, this,
            &MainWindow::MovePrevious);
    connect(button(QStringLiteral("Next")), &QAbstractButton::clicked, this, &MainWindow::MoveNext);
    connect(button(QStringLiteral("First")), &QAbstractButton::clicked, this,
            &MainWindow::MoveFirst);
    connect(button(QStringLiteral("Last")), &QAbstractButton::clicked, this, &MainWindow::MoveLast);

    // Focus order: search box, list, entry view, category box, search mode,
    // banner, Copy, Exit, Help, Search, Previous, Next, First, Last.
    QList<QWidget*> order{m_txtselect, m_DataGrid1, m_RTxtneirong, m_Cmbhyname,
                          m_opbnmh,    m_opbnmc,    m_banner};
    for (ToolbarButton* b : m_buttons)
        order << b;
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
}

void MainWindow::buildShortcuts()
{
    auto add = [this](const QList<QKeySequence>& keys, auto slot) {
        for (const QKeySequence& key : keys) {
            auto* shortcut = new QShortcut(key, this);
            shortcut->setContext(Qt::WindowShortcut);
            connect(shortcut, &QShortcut::activated, this, slot);
        }
    };
    add({QKeySequence(Qt::CTRL | Qt::Key_F), QKeySequence(Qt::Key_F3)}, [this] {
        m_txtselect->setFocus(Qt::ShortcutFocusReason);
        m_txtselect->selectAll();
    });
    add({QKeySequence(Qt::Key_F1)}, [this] { OpenHelp(); });
    add({QKeySequence(Qt::ALT | Qt::Key_Left)}, [this] { MovePrevious(); });
    add({QKeySequence(Qt::ALT | Qt::Key_Right)}, [this] { MoveNext(); });
    add({QKeySequence(Qt::ALT | Qt::Key_Home)}, [this] { MoveFirst(); });
    add({QKeySequence(Qt::ALT | Qt::Key_End)}, [this] { MoveLast(); });
    add({QKeySequence(Qt::CTRL | Qt::Key_Q)}, [this] { emit exitRequested(); });
}

ToolbarButton* MainWindow::button(const QString& tip) const
{
    for (ToolbarButton* b : m_buttons) {
        if (b->toolTip() == tip)
            return b;
    }
    return nullptr;
}

const ResultSet* MainWindow::boundResultSet() const
{
    return m_model->resultSet();
}

// ---------------------------------------------------------------- load step

void MainWindow::load()
{
    resize(twips(15240), twips(11070));

    QPalette labelPalette = m_lblcount->palette();
    labelPalette.setColor(QPalette::WindowText, QColor(77, 69, 235));
    m_lblcount->setPalette(labelPalette);
    m_txtselect->setStyleSheet(
        QStringLiteral("QLineEdit { background: rgb(255,255,255); color: rgb(2,43,253); border: 0; "
                       "padding: 0 3px; }"));
    QPalette viewPalette = m_RTxtneirong->palette();
    viewPalette.setColor(QPalette::Base, QColor(247, 255, 231));
    m_RTxtneirong->setPalette(viewPalette);

    m_opbnmh->setChecked(true);

    // The full catalogue is opened first, so that an empty first category,
    // met while the box is filled, can fall back on it.
    m_rsmulu = m_connection.execute(statements::catalogueList());
    fillCategories();

    setCount(catalogueCountText(m_rsmulu.recordCount()));
    bindList(&m_rsmulu);
    setColumnWidthTwips(0, 4095);
    setColumnWidthTwips(1, 0);
    setBoundsFrom(m_rsmulu); // ends on the first row, where the list already is
    ShowCurrentEntry();
    m_hyclick = 1;
    m_selectcount = 0;
    m_shownCategory = -1;

    m_background =
        Artwork::pixmap(QStringLiteral("background.svg"), QSize(1024, 768), devicePixelRatioF());
    m_txtselect->setFocus(Qt::OtherFocusReason);
    setFocusProxy(nullptr);
}

void MainWindow::fillCategories()
{
    // Selecting the first item runs the category filter for it.
    listCategories();
    if (m_Cmbhyname->count() > 0)
        FilterByCategory();
}

void MainWindow::listCategories()
{
    // Every category once, in stored order, the first one selected; the
    // filter does not run for this.
    m_resettingBox = true;
    m_Cmbhyname->clear();
    ResultSet Rshyname = m_connection.execute(statements::categories());
    for (Rshyname.moveFirst(); !Rshyname.eof(); Rshyname.moveNext())
        m_Cmbhyname->addItem(Rshyname.field(names::categoryName).value_or(QString()));
    Rshyname.close();
    m_Cmbhyname->setCurrentIndex(m_Cmbhyname->count() > 0 ? 0 : -1);
    m_resettingBox = false;
}

void MainWindow::showFullCatalogue()
{
    if (!m_rsmulu.isOpen())
        m_rsmulu = m_connection.execute(statements::catalogueList());
    setBoundsFrom(m_rsmulu);
    bindList(&m_rsmulu);
    setColumnWidthTwips(0, 4900);
    setColumnWidthTwips(1, 0);
    m_selectcount = 0;
    m_hyclick = 1;
    m_shownCategory = -1;
}

// ---------------------------------------------------------------- the list

void MainWindow::bindList(ResultSet* resultSet)
{
    m_binding = true;
    m_model->bind(resultSet); // also when it is the same set: its rows may have changed
    if (resultSet && resultSet->hasCurrentRow()) {
        const QModelIndex index = m_model->index(int(resultSet->position()), 0);
        m_DataGrid1->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                                  QItemSelectionModel::Rows);
    }
    m_binding = false;
}

void MainWindow::setColumnWidthTwips(int column, int width)
{
    if (column >= m_model->columnCount())
        return;
    if (width <= 0) {
        m_DataGrid1->setColumnHidden(column, true);
    } else {
        m_DataGrid1->setColumnHidden(column, false);
        m_DataGrid1->setColumnWidth(column, twips(width));
    }
    // Keep the current cell on a visible column, so the keys move the row.
    const QModelIndex current = m_DataGrid1->currentIndex();
    if (current.isValid() && m_DataGrid1->isColumnHidden(current.column())) {
        for (int c = 0; c < m_model->columnCount(); ++c) {
            if (!m_DataGrid1->isColumnHidden(c)) {
                m_binding = true;
                m_DataGrid1->selectionModel()->setCurrentIndex(m_model->index(current.row(), c),
                                                               QItemSelectionModel::ClearAndSelect |
                                                                   QItemSelectionModel::Rows);
                m_binding = false;
                break;
            }
        }
    }
}

// Records the ids of the first and last rows and leaves the cursor on the
// first row, where a freshly bound list stands.
void MainWindow::setBoundsFrom(ResultSet& rs)
{
    rs.moveLast();
    m_lastid = idText(rs);
    rs.moveFirst();
    m_firstid = idText(rs);
}

QString MainWindow::currentRowId() const
{
    const QModelIndex current = m_DataGrid1->currentIndex();
    if (!current.isValid())
        return {};
    return m_model->index(current.row(), 1).data().toString();
}

void MainWindow::onCurrentRowChanged(int row)
{
    if (m_binding)
        return;
    if (auto* rs = const_cast<ResultSet*>(m_model->resultSet()))
        rs->moveTo(row);
    ShowCurrentEntry();
}

// ---------------------------------------------------------------- entry view

void MainWindow::ShowCurrentEntry()
{
    const QModelIndex current = m_DataGrid1->currentIndex();
    if (current.isValid() && current.row() >= 0) {
        m_tmid = currentRowId();
    } else {
        // No current row: the full catalogue comes back; the entry shown
        // stays the one last named.
        m_rsmulu.moveFirst();
        bindList(&m_rsmulu);
    }
    if (m_tmid.isEmpty())
        m_tmid = m_firstid;

    ResultSet rsnr = m_connection.execute(statements::entry(m_tmid));
    m_RTxtneirong->clear();
    if (rsnr.hasCurrentRow()) {
        composeEntry(m_RTxtneirong->document(), rsnr);
        QTextCursor end(m_RTxtneirong->document());
        end.movePosition(QTextCursor::End);
        m_RTxtneirong->setTextCursor(end);
        m_RTxtneirong->verticalScrollBar()->setValue(0);
    }
    rsnr.close();
}

// ---------------------------------------------------------------- categories

void MainWindow::onCategoryActivated(int index)
{
    // Picking the item that is already selected changes no selection; run
    // the filter anyway unless its list is already on show.
    if (index < 0 || m_resettingBox)
        return;
    if (m_shownCategory == index && m_selectcount == 0 && m_hyclick == 0)
        return;
    if (index == m_Cmbhyname->currentIndex())
        FilterByCategory();
}

void MainWindow::FilterByCategory()
{
    m_RTxtneirong->clear();
    m_rsmulu2.close();
    const QString name = trimSpaces(m_Cmbhyname->currentText());
    m_rsmulu2 = m_connection.execute(statements::categoryList());
    m_rsmulu2.setFilter(Filter::contains(names::categories, name));
    m_rsmulu2.requery();
    const qsizetype n = m_rsmulu2.recordCount();

    if (n != 0) {
        bindList(&m_rsmulu2);
        setColumnWidthTwips(0, 4095);
        setColumnWidthTwips(1, 0);
        setColumnWidthTwips(2, 0);
        ShowCurrentEntry();
        setBoundsFrom(m_rsmulu2);
        setCount(categoryCountText(n));
        m_selectcount = 0;
        m_hyclick = 0;
        m_shownCategory = m_Cmbhyname->currentIndex();
        return;
    }

    // An empty category: say so and go back to the full catalogue.
    m_ports.messages->notify(this, kNote,
                             QStringLiteral("There are no record in the current categories!"));
    const int emptyIndex = m_Cmbhyname->currentIndex();
    listCategories();
    // The first category's own run, when the empty one was another; an empty
    // first category ends here, so the filter never runs in circles.
    if (emptyIndex > 0 && m_Cmbhyname->count() > 0)
        FilterByCategory();

    m_RTxtneirong->clear();
    showFullCatalogue();
}

void MainWindow::setCount(const QString& text)
{
    // The label has no accessible name of its own, so its text is its name
    // and setText() already tells screen readers of the change.
    m_lblcount->setText(text);
}

// ---------------------------------------------------------------- search

void MainWindow::Search()
{
    // Saturates: it must never come back to 0 while a result is on show.
    if (m_selectcount < std::numeric_limits<qint16>::max())
        ++m_selectcount;
    m_RTxtneirong->clear();

    if (m_txtselect->text().isEmpty()) {
        showFullCatalogue();
        ShowCurrentEntry();
        setCount(categoryCountText(m_rsmulu.recordCount()));
        m_ports.messages->notify(this, kNote, QStringLiteral("Please input the searching terms!"));
        m_Cmbhyname->setEditText(kFirstCategory);
        return;
    }

    const QString term = trimSpaces(m_txtselect->text());
    Filter filter;
    if (m_opbnmc->isChecked()) {
        filter = Filter::contains(names::headline, term);
    } else {
        // Scrambled columns are compared in their decoded form, so the plain
        // term serves every column.
        for (const char* column : {"zd1", "zd2", "zd3", "zd4", "zd5", "zd6", "zd7", "zd8", "zd9",
                                   "zd11", "zd13", "zd12"})
            filter.anyOf.push_back({QLatin1String(column), term});
    }
    m_rsselect.close();
    m_rsselect = m_connection.execute(statements::searchList());
    m_rsselect.setFilter(filter);
    m_rsselect.requery();

    bindList(&m_rsselect);
    for (int c = 0; c < m_rsselect.columnNames().size(); ++c)
        setColumnWidthTwips(c, c == 10 ? 4900 : 0);
    if (m_rsselect.recordCount() != 0) {
        m_shownCategory = -1;
        ShowCurrentEntry();
        setBoundsFrom(m_rsselect);
    } else {
        // No match: the full catalogue comes back and the box is emptied.
        m_ports.messages->notify(this, kNote,
                                 QStringLiteral("There are no matching record in the database!"));
        m_RTxtneirong->clear();
        showFullCatalogue();
        m_Cmbhyname->setEditText(kFirstCategory);
        m_txtselect->clear();
    }
    setCount(matchCountText(m_rsselect.recordCount()));
}

// ---------------------------------------------------------------- navigation

ResultSet& MainWindow::listInUse()
{
    if (m_selectcount != 0)
        return m_rsselect;
    if (m_hyclick != 0)
        return m_rsmulu;
    return m_rsmulu2;
}

void MainWindow::navigate(Step step)
{
    const bool backwards = step == Step::Previous || step == Step::First;
    const QString firstNotice = QStringLiteral("The first record!");
    const QString lastNotice = QStringLiteral("The last record!");
    const QString id = currentRowId();
    if (id == (backwards ? m_firstid : m_lastid)) {
        m_ports.messages->notify(this, kNote, backwards ? firstNotice : lastNotice);
        focusSearchBox();
        return;
    }
    ResultSet& rs = listInUse();
    if (rs.recordCount() == 0) {
        m_ports.messages->notify(this, kNote, backwards ? firstNotice : lastNotice);
        focusSearchBox();
        return;
    }
    const qsizetype before = rs.position();
    switch (step) {
    case Step::Previous:
        rs.movePrevious();
        break;
    case Step::Next:
        rs.moveNext();
        break;
    case Step::First:
        rs.moveFirst();
        break;
    case Step::Last:
        rs.moveLast();
        break;
    }
    // Never off either end, whatever the recorded bounds say.
    if (!rs.hasCurrentRow()) {
        rs.moveTo(std::clamp<qsizetype>(before, 0, rs.recordCount() - 1));
        m_ports.messages->notify(this, kNote, backwards ? firstNotice : lastNotice);
        focusSearchBox();
        return;
    }
    if (m_model->resultSet() == &rs) {
        const QModelIndex current = m_DataGrid1->currentIndex();
        const int column = current.isValid() ? current.column() : 0;
        m_DataGrid1->selectionModel()->setCurrentIndex(m_model->index(int(rs.position()), column),
                                                       QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
        m_DataGrid1->scrollTo(m_DataGrid1->currentIndex());
    }
    focusSearchBox();
}

void MainWindow::MovePrevious()
{
    navigate(Step::Previous);
}

void MainWindow::MoveNext()
{
    navigate(Step::Next);
}

void MainWindow::MoveFirst()
{
    navigate(Step::First);
}

void MainWindow::MoveLast()
{
    navigate(Step::Last);
}

void MainWindow::focusSearchBox()
{
    m_txtselect->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------- copy and help

void MainWindow::CopySelection()
{
    const QString text = m_RTxtneirong->selectedPlainText();
    if (text.isEmpty())
        m_ports.messages->notify(
            this, kError, QStringLiteral("Please select the contents you want to copy\uFF01"));
    else
        m_ports.clipboard->setPlainText(text);
    focusSearchBox();
}

void MainWindow::OpenHelp()
{
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("pic/help.exe");
#else
    const QString name = QStringLiteral("pic/help");
#endif
    m_ports.launcher->start(QDir(m_programFolder).filePath(name));
    focusSearchBox();
}

// ---------------------------------------------------------------- events

void MainWindow::paintEvent(QPaintEvent*)
{
    // Drawn again when the window moves to a screen of another scale.
    if (!m_background.isNull() && m_background.devicePixelRatio() != devicePixelRatioF())
        m_background = Artwork::pixmap(QStringLiteral("background.svg"), QSize(1024, 768),
                                       devicePixelRatioF());
    QPainter painter(this);
    if (!m_background.isNull())
        painter.drawPixmap(0, 0, m_background);
    else
        painter.fillRect(rect(), QColor(236, 226, 200));
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == m_txtselect && key->key() == Qt::Key_Escape &&
        key->modifiers() == Qt::NoModifier && !m_txtselect->text().isEmpty()) {
        m_txtselect->clear();
        return true;
    }
    if (watched == m_DataGrid1 && key->modifiers() == Qt::NoModifier &&
        (key->key() == Qt::Key_Home || key->key() == Qt::Key_End) && m_model->rowCount() > 0) {
        // Home and End move to the first and last row, not column.
        const int row = key->key() == Qt::Key_Home ? 0 : m_model->rowCount() - 1;
        const QModelIndex current = m_DataGrid1->currentIndex();
        m_DataGrid1->selectionModel()->setCurrentIndex(
            m_model->index(row, current.isValid() ? current.column() : 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_DataGrid1->scrollTo(m_DataGrid1->currentIndex());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace canonix::browser
