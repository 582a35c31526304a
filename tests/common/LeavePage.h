#pragma once
// Leaving a page while one of its requests is under way: the page is closed and deleted from
// the fake server's request hook, and its memory is scribbled over (and kept) once deleted, so
// anything that reads it (or a presenter inside it) afterwards crashes at once instead of
// reading stale bytes.
#include "fakeserver/FakeServer.h"
#include "ui/base/HomeWindow.h"

#include <QList>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <cstring>
#include <new>

namespace leave_page {

inline QList<void *> &scribbledMemory()
{
    static QList<void *> kept;
    return kept;
}

template <typename Page> class Scribbled : public Page {
public:
    using Page::Page;
    // Paired with the delete below, so the compiler sees matching allocation functions.
    static void *operator new(std::size_t size) { return ::operator new(size); }
    static void operator delete(void *p, std::size_t size)
    {
        std::memset(p, 0xA5, size);
        scribbledMemory().append(p);
    }
};

// Frees the kept memory; call it once the test has seen the request finish.
inline void releaseScribbled()
{
    for (void *p : std::as_const(scribbledMemory()))
        ::operator delete(p);
    scribbledMemory().clear();
}

// The user goes back from the page (the top one of the main window) while the server works on
// its request to ctrlAct. The test clears the hook afterwards.
inline void leaveWhileRequested(FakeServer &server, QWidget *page, const QString &ctrlAct)
{
    server.setOnRequest([shown = QPointer<QWidget>(page), ctrlAct](const FakeServer::Request &r) {
        if (r.ctrlAct() != ctrlAct || !shown)
            return;
        QVERIFY(HomeWindow::main()->topPage() == shown);
        HomeWindow::main()->popPage();
        delete shown.data();
    });
}

} // namespace leave_page
