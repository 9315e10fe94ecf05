#pragma once
// The About window: the program's picture on the left, the About text on
// the right with its web addresses drawn as links; a click on a link opens
// it in the browser (through the window's port, web addresses only), Escape
// closes the window. Modeless: the main window stays usable.
#include <QRect>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

// The About text in a language: product and version, the maker's page and
// contact, the note on the Ukrainian language, the library the engine was
// checked with.
std::wstring BuildAboutText(int language);
// The caption "About" in a language.
QString AboutCaption(int language);

class TAboutWindow : public QWidget {
    Q_OBJECT
public:
    // `open` is given a link that was clicked.
    TAboutWindow(QWidget* owner, int language, std::function<void(const QString&)> open);

    struct TLink {
        QRect m_rect;
        QString m_sUrl;
    };
    // The links of the last paint.
    const std::vector<TLink>& Links() const { return m_vLinks; }
    // Opens the link under a point; false when there is none.
    bool OpenLinkAt(QPoint point);
    // Renders the window into an image (the paint, for tests).
    QImage Render();

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void PaintAll(QPainter& p);
    int m_nLanguage;
    std::function<void(const QString&)> m_fnOpen;
    std::vector<TLink> m_vLinks;
    bool m_bOverLink = false;
    int m_nOpening = 0;  // only the outermost click opens
};
