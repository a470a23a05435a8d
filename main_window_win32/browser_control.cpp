/*
 * Hosts the system's web browser control inside a plain STATIC child window. Site is the one
 * container object the control talks to: it answers as client site, in-place site and frame, and
 * reports the host window and its client area. BrowserControl owns the site, the control's
 * interfaces and a BrowserEvents sink hooked to the control's event connection point.
 * CreateBrowserControl makes the host window, and Start then creates and activates the control
 * before any Navigate or Move. The destructor undoes those steps in reverse.
 */
#include "main_window_win32/browser_control.h"

#include "main_window_win32/browser_events.h"

#include <exdisp.h>
#include <exdispid.h>
#include <ole2.h>
#include <shellapi.h>

namespace {

// One object answers every interface the control asks of its container.
class Site final : public IOleClientSite, public IOleInPlaceSite, public IOleInPlaceFrame {
public:
    explicit Site(HWND window) : window_(window) {}

    // IUnknown. The site lives as long as the BrowserControl that owns it.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        // Each interface asked for maps to the base that carries it. IOleWindow comes through the
        // in-place site and IOleInPlaceUIWindow through the frame, and both answer GetWindow the
        // same way.
        if (iid == IID_IUnknown || iid == IID_IOleClientSite) {
            *out = static_cast<IOleClientSite*>(this);
        } else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite) {
            *out = static_cast<IOleInPlaceSite*>(this);
        } else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame) {
            *out = static_cast<IOleInPlaceFrame*>(this);
        } else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        return S_OK;
    }
    // The counts are fixed and nothing is freed on release, so the control may AddRef and Release
    // the site as it likes.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    // IOleClientSite
    HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    // No container: the control is told it stands alone.
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override {
        *container = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow, for both the in-place site and the frame
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
        *window = window_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IOleInPlaceSite
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
    // The control fills the host's whole client area, unclipped. Its frame is the top-level window
    // above the host, with no menus to merge and no accelerator table.
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                               LPRECT position, LPRECT clip,
                                               LPOLEINPLACEFRAMEINFO info) override {
        *frame = this;
        *document = nullptr;
        GetClientRect(window_, position);
        GetClientRect(window_, clip);
        info->fMDIApp = FALSE;
        info->hwndFrame = GetAncestor(window_, GA_ROOT);
        info->haccel = nullptr;
        info->cAccelEntries = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override { return S_OK; }

    // IOleInPlaceUIWindow and IOleInPlaceFrame: the window has no menus or toolbars to share.
    HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
    HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
    HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
    // S_FALSE: the container takes no keys, so the control keeps its own.
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

private:
    HWND window_;
};

class BrowserControl final : public Panel {
public:
    // The sink hands a page's new-window address to the shell, which opens it with the user's
    // default handler, owned by the top-level window.
    explicit BrowserControl(HWND window)
        : window_(window), site_(window), events_sink_([window](const std::wstring& address) {
              ShellExecuteW(GetAncestor(window, GA_ROOT), L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
          }) {}

    // Teardown runs opposite to Start. The event sink is disconnected first, so no event reaches a
    // dying object. The control is closed and its pointer to site_ cleared before site_ goes, and
    // the host window is destroyed last.
    ~BrowserControl() override {
        if (events_ != nullptr) {
            events_->Unadvise(cookie_);
            events_->Release();
        }
        if (browser_ != nullptr) browser_->Release();
        if (object_ != nullptr) {
            object_->Close(OLECLOSE_NOSAVE);
            object_->SetClientSite(nullptr);
            object_->Release();
        }
        DestroyWindow(window_);
    }

    // Gives the control site_ before activating it in place over the host's client area, then
    // takes IWebBrowser2 for navigation. Returns false if creation, activation or IWebBrowser2
    // fails; what was made is then freed by the destructor.
    bool Start() {
        if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                    reinterpret_cast<void**>(&object_)))) {
            return false;
        }
        object_->SetClientSite(&site_);
        RECT rect;
        GetClientRect(window_, &rect);
        if (FAILED(object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site_, 0, window_, &rect)) ||
            FAILED(object_->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser_)))) {
            return false;
        }
        browser_->put_Silent(VARIANT_TRUE);  // no script error dialogs
        // The control's own IUnknown is its COM identity: the sink compares frames with it to tell
        // the top frame from a page's inner frames.
        IUnknown* top = nullptr;
        if (SUCCEEDED(browser_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&top)))) {
            events_sink_.SetTopFrame(top);  // held as long as browser_ is
            top->Release();
        }
        IConnectionPointContainer* points = nullptr;
        if (SUCCEEDED(browser_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&points)))) {
            // Start does not fail if the events can't be hooked; cookie_ is what Unadvise needs
            // later.
            if (SUCCEEDED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, &events_))) {
                events_->Advise(static_cast<IDispatch*>(&events_sink_), &cookie_);
            }
            points->Release();
        }
        return true;
    }

    // The control takes a BSTR, so the address is copied into one for the call and freed after.
    void Navigate(const std::wstring& address) override {
        BSTR url = SysAllocString(address.c_str());
        browser_->Navigate(url, nullptr, nullptr, nullptr, nullptr);
        SysFreeString(url);
    }

    // The host moves in its parent's coordinates, but the control's rectangles are in the host's
    // own. Moving to {100,50,500,350} therefore gives the control {0,0,400,300}.
    void Move(const RECT& rect) override {
        MoveWindow(window_, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
        IOleInPlaceObject* in_place = nullptr;
        if (SUCCEEDED(object_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&in_place)))) {
            RECT inside{0, 0, rect.right - rect.left, rect.bottom - rect.top};
            in_place->SetObjectRects(&inside, &inside);
            in_place->Release();
        }
    }

private:
    HWND window_;
    Site site_;
    BrowserEvents events_sink_;
    IOleObject* object_ = nullptr;
    IWebBrowser2* browser_ = nullptr;
    IConnectionPoint* events_ = nullptr;
    DWORD cookie_ = 0;
};

}  // namespace

std::unique_ptr<Panel> CreateBrowserControl(HWND parent, const RECT& rect) {
    // The host clips its children, so painting it leaves the control alone. Returns nullptr if the
    // window or Start fails, and the unique_ptr's destructor then frees what was made.
    const HWND window = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect.left,
                                        rect.top, rect.right - rect.left, rect.bottom - rect.top, parent,
                                        nullptr, GetModuleHandleW(nullptr), nullptr);
    auto control = std::make_unique<BrowserControl>(window);
    if (window == nullptr || !control->Start()) return nullptr;
    return control;
}
