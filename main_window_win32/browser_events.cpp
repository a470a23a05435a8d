/*
 * Answers the browser control's DWebBrowserEvents2 calls. Invoke picks out NewWindow3 and
 * BeforeNavigate2 by id and argument count, reads their arguments, and cancels or lets them run by
 * the rules in panel_links. It tells the top frame by the identity given to SetTopFrame.
 */
#include "main_window_win32/browser_events.h"

#include <exdisp.h>
#include <exdispid.h>

#include "main_window/panel_links.h"
#include "wide_text/wide_text.h"

namespace {

constexpr LONG kUserInitiated = 0x2;  // NWMF_USERINITIATED (NWMF_USERINITED in MinGW's headers)

// A null BSTR counts as an empty string.
std::string Utf8Of(BSTR text) { return text == nullptr ? std::string() : Utf8(std::wstring_view(text, SysStringLen(text))); }

}  // namespace

HRESULT STDMETHODCALLTYPE BrowserEvents::QueryInterface(REFIID iid, void** out) {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID_DWebBrowserEvents2) {
        *out = static_cast<IDispatch*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

// COM objects are compared by their IUnknown pointers. The reference is dropped before comparing,
// since only the address is needed.
bool BrowserEvents::IsTopFrame(IDispatch* frame) const {
    if (frame == nullptr || top_ == nullptr) return false;
    IUnknown* identity = nullptr;
    if (FAILED(frame->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)))) return false;
    identity->Release();
    return identity == top_;
}

// The arguments of an event come last first.
HRESULT STDMETHODCALLTYPE BrowserEvents::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                                                EXCEPINFO*, UINT*) {
    if (params == nullptr) return S_OK;
    // rgvarg is read from the end. For NewWindow3, [4] is ppDisp, [3] Cancel, [2] dwFlags and [0]
    // bstrUrl. For BeforeNavigate2, [6] is pDisp, [5] URL and [0] Cancel.
    VARIANT* arguments = params->rgvarg;
    // NewWindow3(ppDisp, Cancel, dwFlags, bstrUrlContext, bstrUrl)
    if (id == DISPID_NEWWINDOW3 && params->cArgs == 5) {
        *arguments[3].pboolVal = VARIANT_TRUE;  // never a window of the control's own
        const BSTR address = arguments[0].bstrVal;
        const bool user_initiated = (arguments[2].lVal & kUserInitiated) != 0;
        if (address != nullptr && panel_links::OpensInDefaultBrowser(Utf8Of(address), user_initiated)) open_(address);
    }
    // BeforeNavigate2(pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel)
    if (id == DISPID_BEFORENAVIGATE2 && params->cArgs == 7) {
        const VARIANT* address = arguments[5].pvarVal;
        const bool shown = address != nullptr && address->vt == VT_BSTR &&
                           panel_links::MayShowInPanel(Utf8Of(address->bstrVal), IsTopFrame(arguments[6].pdispVal));
        // Any navigation not shown is cancelled, so a missing or non-string address is never
        // followed.
        if (!shown) *arguments[0].pboolVal = VARIANT_TRUE;
    }
    return S_OK;
}
