// frmmain: the program's one working window. The entry list on the left
// under the category box and the count label, the entry view in the middle,
// the search box with its two modes at the top right, and the toolbar.
//
// The window owns every result set and all browsing state. The list always
// shows one of three result sets, told by two flags: the search result
// rsselect while selectcount is not 0, otherwise the full catalogue rsmulu
// while hyclick is not 0, otherwise the category list rsmulu2. firstid and
// lastid are the ids of the first and last rows of the list on show.
#pragma once

#include "browser/Ports.h"
#include "store/Connection.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableView;

namespace canonix::browser {

class Banner;
class EntryView;
class ResultSetModel;
class ToolbarButton;

struct MainWindowPorts {
    MessagePort* messages = nullptr;
    ClipboardPort* clipboard = nullptr;
    LauncherPort* launcher = nullptr;
};

class MainWindow : public QWidget {
    Q_OBJECT
public:
    // The fixed texts the window shows.
    static const QString kFirstCategory;

    MainWindow(const store::Connection& connection, MainWindowPorts ports,
               const QString& programFolder, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The load step: fills the category box and the list, shows the first
    // entry and puts the focus in the search box. Runs once, before the
    // window is first shown.
    void load();

    // The three texts of the count label.
    static QString catalogueCountText(qsizetype n);
    static QString categoryCountText(qsizetype n);
    static QString matchCountText(qsizetype n);

    // Browsing state, for the window's own behaviours and for tests.
    qint16 selectcount() const { return m_selectcount; }
    qint16 hyclick() const { return m_hyclick; }
    const QString& firstid() const { return m_firstid; }
    const QString& lastid() const { return m_lastid; }
    const QString& tmid() const { return m_tmid; }
    const store::ResultSet& rsmulu() const { return m_rsmulu; }
    const store::ResultSet& rsmulu2() const { return m_rsmulu2; }
    const store::ResultSet& rsselect() const { return m_rsselect; }
    // The result set the list shows now.
    const store::ResultSet* boundResultSet() const;

    // The controls, by their names in the window.
    QComboBox* Cmbhyname() const { return m_Cmbhyname; }
    QLabel* lblcount() const { return m_lblcount; }
    QTableView* DataGrid1() const { return m_DataGrid1; }
    EntryView* RTxtneirong() const { return m_RTxtneirong; }
    QLineEdit* txtselect() const { return m_txtselect; }
    QRadioButton* opbnmh() const { return m_opbnmh; }
    QRadioButton* opbnmc() const { return m_opbnmc; }
    ToolbarButton* button(const QString& tip) const; // by its tooltip: "Search", "Next", ...

public slots:
    void ShowCurrentEntry();
    void FilterByCategory();
    void Search();
    void MovePrevious();
    void MoveNext();
    void MoveFirst();
    void MoveLast();
    void CopySelection();
    void OpenHelp();

signals:
    // Exit was activated: the program ends at once.
    void exitRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Step { Previous, Next, First, Last };

    void buildControls();
    void buildShortcuts();
    void fillCategories();
    void listCategories();
    // The full catalogue back on show, title column 4900 wide, with its
    // bounds and flags.
    void showFullCatalogue();
    void bindList(store::ResultSet* resultSet);
    void setColumnWidthTwips(int column, int width);
    void setBoundsFrom(store::ResultSet& resultSet);
    store::ResultSet& listInUse();
    QString currentRowId() const;
    void navigate(Step step);
    void onCurrentRowChanged(int row);
    void onCategoryActivated(int index);
    void focusSearchBox();
    void setCount(const QString& text);

    const store::Connection& m_connection;
    MainWindowPorts m_ports;
    QString m_programFolder;

    // Browsing state.
    store::ResultSet m_rsselect;
    store::ResultSet m_rsmulu;
    store::ResultSet m_rsmulu2;
    QString m_tmid;
    QString m_firstid;
    QString m_lastid;
    qint16 m_hyclick = 0;
    qint16 m_selectcount = 0;
    int m_shownCategory = -1;    // the box item whose list is on show, or -1
    bool m_binding = false;      // the list is being bound: row changes are not reported
    bool m_resettingBox = false; // the empty-category path is refilling the box

    // Controls.
    Banner* m_banner = nullptr;
    QComboBox* m_Cmbhyname = nullptr;
    QLabel* m_lblcount = nullptr;
    QTableView* m_DataGrid1 = nullptr;
    ResultSetModel* m_model = nullptr;
    EntryView* m_RTxtneirong = nullptr;
    QLineEdit* m_txtselect = nullptr;
    QRadioButton* m_opbnmh = nullptr;
    QRadioButton* m_opbnmc = nullptr;
    QList<ToolbarButton*> m_buttons;
    QPixmap m_background;
};

} // namespace canonix::browser
