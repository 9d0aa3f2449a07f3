// The help window: a guide to the catalogue browser, shown as rich text with
// drawings, and a contents list that jumps to each section.
#pragma once

#include <QHash>
#include <QImage>
#include <QSize>
#include <QTextBlock>
#include <QTextBrowser>
#include <QVector>
#include <QWidget>

class QListWidget;

namespace canonix::help {

// Text browser that draws the guide's SVG pictures itself, at the screen's
// pixel density and at the size they are shown, so they stay sharp and need
// no image-format plugin. Pictures wider than the view are shrunk to fit it.
class HelpBrowser : public QTextBrowser {
    Q_OBJECT

public:
    explicit HelpBrowser(QWidget* parent = nullptr);

    QVariant loadResource(int type, const QUrl& name) override;

    // Sizes every picture of the page to the width of the view.
    void fitImages();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage renderSvg(const QString& path, QSize logicalSize) const;
    QSize naturalSize(const QString& path);

    QHash<QString, QSize> m_naturalSizes;
    bool m_fitting = false;
};

class HelpWindow : public QWidget {
    Q_OBJECT

public:
    // Where the guide itself is stored.
    static QUrl guideUrl();

    explicit HelpWindow(QWidget* parent = nullptr);

    QListWidget* contentsList() const { return m_contents; }
    QTextBrowser* browser() const { return m_browser; }

private:
    struct Section {
        QString anchor;
        QTextBlock heading;
    };

    void buildContents();
    void showSection(int row);
    void followScroll();

    QListWidget* m_contents = nullptr;
    HelpBrowser* m_browser = nullptr;
    QVector<Section> m_sections;
    bool m_jumping = false;
};

} // namespace canonix::help
