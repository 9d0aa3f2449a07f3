#include "help/HelpWindow.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QSvgRenderer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

// The resources live in a static library, so they must be registered by hand.
static void initHelpResources()
{
    Q_INIT_RESOURCE(canonix_help);
}

namespace canonix::help {

namespace {

constexpr int kSectionHeadingLevel = 2;

// Resource path (":/...") for a qrc: URL, empty for anything else.
QString resourcePath(const QUrl& url)
{
    if (url.scheme() != QLatin1String("qrc"))
        return {};
    return QLatin1Char(':') + url.path();
}

QFont fontWithFallbacks(const QStringList& families, qreal pointSize)
{
    QFont font;
    font.setFamilies(families);
    font.setPointSizeF(pointSize);
    return font;
}

} // namespace

HelpBrowser::HelpBrowser(QWidget* parent)
    : QTextBrowser(parent)
{
}

QImage HelpBrowser::renderSvg(const QString& path, QSize logicalSize) const
{
    QSvgRenderer renderer(path);
    if (!renderer.isValid() || logicalSize.isEmpty())
        return {};
    const qreal ratio = devicePixelRatioF();
    QImage image(QSize(int(std::ceil(logicalSize.width() * ratio)),
                       int(std::ceil(logicalSize.height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        renderer.render(&painter);
    }
    image.setDevicePixelRatio(ratio);
    return image;
}

QSize HelpBrowser::naturalSize(const QString& path)
{
    auto it = m_naturalSizes.find(path);
    if (it == m_naturalSizes.end())
        it = m_naturalSizes.insert(path, QSvgRenderer(path).defaultSize());
    return *it;
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name)
{
    const QString path = resourcePath(name);
    if (type != QTextDocument::ImageResource || !path.endsWith(QLatin1String(".svg")))
        return QTextBrowser::loadResource(type, name);
    const QImage image = renderSvg(path, naturalSize(path));
    if (image.isNull())
        return {};
    return image;
}

void HelpBrowser::fitImages()
{
    if (m_fitting)
        return;
    m_fitting = true;
    QTextDocument* doc = document();
    const int available = std::max(120, viewport()->width() - int(2 * doc->documentMargin()) - 8);

    // Collected first and changed afterwards: changing a format can merge or
    // split the fragments being walked.
    struct Picture {
        int position;
        int length;
        QTextImageFormat format;
    };
    std::vector<Picture> pictures;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isImageFormat())
                pictures.push_back({fragment.position(), fragment.length(),
                                    fragment.charFormat().toImageFormat()});
        }
    }

    bool changed = false;
    for (Picture& picture : pictures) {
        const QString path = resourcePath(QUrl(picture.format.name()));
        const QSize natural = path.endsWith(QLatin1String(".svg")) ? naturalSize(path) : QSize();
        if (natural.isEmpty())
            continue;
        QSize shown = natural;
        if (shown.width() > available)
            shown = QSize(available,
                          int(std::lround(qreal(natural.height()) * available / natural.width())));
        if (int(picture.format.width()) == shown.width() &&
            int(picture.format.height()) == shown.height())
            continue;
        doc->addResource(QTextDocument::ImageResource, QUrl(picture.format.name()),
                         renderSvg(path, shown));
        picture.format.setWidth(shown.width());
        picture.format.setHeight(shown.height());
        QTextCursor cursor(doc);
        cursor.setPosition(picture.position);
        cursor.setPosition(picture.position + picture.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(picture.format);
        changed = true;
    }
    // Lay the whole page out again: a partial relayout after a change of
    // format can leave later blocks without lines, so they would not show.
    if (changed)
        doc->markContentsDirty(0, doc->characterCount());
    m_fitting = false;
}

void HelpBrowser::resizeEvent(QResizeEvent* event)
{
    QTextBrowser::resizeEvent(event);
    fitImages();
}

QUrl HelpWindow::guideUrl()
{
    return QUrl(QStringLiteral("qrc:/help/content/help.html"));
}

HelpWindow::HelpWindow(QWidget* parent)
    : QWidget(parent)
{
    initHelpResources();

    setWindowTitle(QStringLiteral("Canonix Help"));
    setWindowIcon(QIcon(QStringLiteral(":/help/images/icon.svg")));
    resize(760, 560);
    setMinimumSize(480, 340);

    const QFont sansFont = fontWithFallbacks(
        {QStringLiteral("Liberation Sans"), QStringLiteral("Noto Sans CJK SC")}, 10.5);
    const QFont serifFont = fontWithFallbacks(
        {QStringLiteral("Liberation Serif"), QStringLiteral("Noto Serif CJK SC")}, 12);

    auto* contentsTitle = new QLabel(tr("Contents"), this);
    contentsTitle->setObjectName(QStringLiteral("contentsTitle"));
    QFont titleFont = sansFont;
    titleFont.setBold(true);
    titleFont.setPointSizeF(11);
    contentsTitle->setFont(titleFont);

    m_contents = new QListWidget(this);
    m_contents->setObjectName(QStringLiteral("contents"));
    m_contents->setFont(sansFont);
    m_contents->setSpacing(1);
    m_contents->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_contents->setWordWrap(true);
    m_contents->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);

    auto* contentsPane = new QWidget(this);
    auto* contentsLayout = new QVBoxLayout(contentsPane);
    contentsLayout->setContentsMargins(0, 0, 0, 0);
    contentsLayout->setSpacing(4);
    contentsLayout->addWidget(contentsTitle);
    contentsLayout->addWidget(m_contents);

    m_browser = new HelpBrowser(this);
    m_browser->setObjectName(QStringLiteral("guide"));
    m_browser->setOpenLinks(true);
    m_browser->setOpenExternalLinks(false);
    // The guide is always longer than the view; a fixed scroll bar keeps the
    // width that the pictures are fitted to from changing under them.
    m_browser->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_browser->setFont(serifFont);
    m_browser->document()->setDefaultFont(serifFont);
    m_browser->document()->setDocumentMargin(16);
    m_browser->document()->setUndoRedoEnabled(false);
    m_browser->setSource(guideUrl(), QTextDocument::HtmlResource);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(contentsPane);
    splitter->addWidget(m_browser);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);
    splitter->setSizes({180, 580});

    auto* hint = new QLabel(tr("Press Esc to close this window."), this);
    hint->setObjectName(QStringLiteral("hint"));
    QFont hintFont = sansFont;
    hintFont.setPointSizeF(9);
    hint->setFont(hintFont);
    hint->setStyleSheet(QStringLiteral("color: #7a6a55;"));

    auto* closeButton = new QPushButton(tr("Close"), this);
    closeButton->setObjectName(QStringLiteral("close"));
    closeButton->setFont(sansFont);
    closeButton->setAutoDefault(false);
    closeButton->setMinimumWidth(88);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(hint);
    buttons->addStretch(1);
    buttons->addWidget(closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);

    setStyleSheet(QStringLiteral(
        "canonix--help--HelpWindow { background-color: #f3ecdc; }"
        "QLabel#contentsTitle { color: #5c4a35; padding: 2px 2px 0px 4px; }"
        "QListWidget#contents { background-color: #fbf7ee; border: 1px solid #cdbf9f;"
        "  padding: 4px; color: #3d3124; }"
        "QListWidget#contents::item { padding: 5px 4px; border-radius: 3px; }"
        "QListWidget#contents::item:selected { background-color: #8a2c24; color: #ffffff; }"
        "QListWidget#contents::item:hover:!selected { background-color: #efe5cf; }"
        "QTextBrowser#guide { background-color: #fffdf8; border: 1px solid #cdbf9f; }"));

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    auto* closeKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this);
    connect(closeKey, &QShortcut::activated, this, &QWidget::close);

    buildContents();
    connect(m_contents, &QListWidget::currentRowChanged, this, &HelpWindow::showSection);
    connect(m_browser->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &HelpWindow::followScroll);

    if (m_contents->count() > 0) {
        const QSignalBlocker blocker(m_contents);
        m_contents->setCurrentRow(0);
    }
    m_contents->setFocus();
}

// The contents are the second-level headings of the guide, each of which
// carries a named anchor; the list is built from the document so that it can
// never name a section the guide does not have.
void HelpWindow::buildContents()
{
    m_sections.clear();
    m_contents->clear();
    const QTextDocument* doc = m_browser->document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() != kSectionHeadingLevel)
            continue;
        QString anchor;
        for (auto it = block.begin(); !it.atEnd() && anchor.isEmpty(); ++it) {
            const QStringList names = it.fragment().charFormat().anchorNames();
            if (!names.isEmpty())
                anchor = names.first();
        }
        if (anchor.isEmpty())
            continue;
        m_sections.append({anchor, block});
        auto* item = new QListWidgetItem(block.text().trimmed(), m_contents);
        item->setData(Qt::UserRole, anchor);
        item->setToolTip(block.text().trimmed());
    }
}

void HelpWindow::showSection(int row)
{
    if (row < 0 || row >= m_sections.size())
        return;
    m_jumping = true;
    // The first section also takes in the guide's title and introduction.
    if (row == 0)
        m_browser->verticalScrollBar()->setValue(0);
    else
        m_browser->scrollToAnchor(m_sections.at(row).anchor);
    m_jumping = false;
}

// Keeps the contents list on the section being read while the guide is
// scrolled by hand.
void HelpWindow::followScroll()
{
    if (m_jumping || m_sections.isEmpty())
        return;
    const QScrollBar* bar = m_browser->verticalScrollBar();
    const QAbstractTextDocumentLayout* layout = m_browser->document()->documentLayout();
    const qreal top = bar->value() + 8;

    int row = 0;
    for (int i = 0; i < m_sections.size(); ++i) {
        if (layout->blockBoundingRect(m_sections.at(i).heading).top() <= top)
            row = i;
    }
    // At the very end of the guide the last sections cannot reach the top;
    // keep a chosen section there if it is still in view.
    const int current = m_contents->currentRow();
    if (bar->value() == bar->maximum() && current > row && current < m_sections.size()) {
        const qreal headingTop = layout->blockBoundingRect(m_sections.at(current).heading).top();
        if (headingTop < bar->value() + m_browser->viewport()->height())
            row = current;
    }
    if (row != current) {
        const QSignalBlocker blocker(m_contents);
        m_contents->setCurrentRow(row);
    }
}

} // namespace canonix::help
