#pragma once
#include <QObject>
#include <QPointer>
#include <type_traits>

// The contract of a page state that a presenter calls back (onGetData, onGetList, ...).
class IView {
public:
    virtual ~IView() = default;
};

// The base of every presenter: it holds the view it serves. The page sets the view right after
// making the presenter. A view that is a QObject is watched, so a page that is gone is never
// called: presenters ask view() (null then) before each callback.
template<typename V>
class IPresenter {
    static_assert(std::is_base_of_v<IView, V>, "the view type must derive from IView");

public:
    // The link to the view, as a value. Work that goes on after a co_await keeps a copy instead of
    // the presenter: the presenter usually lives inside its page and goes with it, the copy still
    // answers (null) once the page is gone.
    class ViewRef {
    public:
        V *get() const { return _watched && !_object ? nullptr : _view; }

    private:
        friend class IPresenter;
        V *_view = nullptr;
        QPointer<QObject> _object;
        bool _watched = false;
    };

    virtual ~IPresenter() = default;

    void setView(V *view)
    {
        _ref._view = view;
        _ref._object = dynamic_cast<QObject *>(view);
        _ref._watched = _ref._object != nullptr;
    }
    // The view, or null when it was never set or its object has been destroyed.
    V *view() const { return _ref.get(); }
    bool hasView() const { return view() != nullptr; }
    ViewRef viewRef() const { return _ref; }

private:
    ViewRef _ref;
};
