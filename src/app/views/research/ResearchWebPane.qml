import QtQuick
import QtWebEngine
import Ondrika.State

// The research sheet's browser: one web view on a profile of its own that keeps nothing on disk
// (no cookies, cache or history outlive it). It loads only http and https: any other address, typed,
// linked, opened as a new window or redirected to, is refused in the navigation request, so it is
// neither loaded nor handed to the desktop. A load that runs past the controller's time-out is
// stopped. Reading a page runs the controller's page-text script and hands its answer back.
Item {
    id: pane

    property ResearchSheet controller: null
    // A load asked for counts as loading at once: the view takes the new address before its load
    // starts, and a page read in between would be the old page under the new address.
    property bool requested: false
    readonly property bool loading: web.loading || requested
    // Loads ended so far (succeeded, failed or stopped).
    property int finishedLoads: 0
    readonly property bool canGoBack: web.canGoBack
    readonly property bool canGoForward: web.canGoForward
    readonly property url url: web.url
    readonly property string title: web.title
    // Navigations refused so far (tests follow them).
    property int refused: 0

    function load(address) {
        requested = true
        web.url = address
    }
    function goBack() { web.goBack() }
    function goForward() { web.goForward() }
    function reload() { web.reload() }
    function readPage() {
        const address = web.url
        web.runJavaScript(pane.controller.pageTextScript, function (answer) {
            if (pane.controller)
                pane.controller.pageAnswered(Array.isArray(answer) ? answer : [], address)
        })
    }

    WebEngineProfile {
        id: privateProfile
        offTheRecord: true
        httpCacheType: WebEngineProfile.MemoryHttpCache
        persistentCookiesPolicy: WebEngineProfile.NoPersistentCookies
    }

    WebEngineView {
        id: web
        objectName: "researchWeb"
        anchors.fill: parent
        profile: privateProfile
        settings.javascriptCanOpenWindows: false
        settings.localContentCanAccessFileUrls: false
        settings.localContentCanAccessRemoteUrls: false

        onLoadingChanged: function (info) {
            if (info.status === WebEngineView.LoadStartedStatus) {
                pane.requested = false
                if (pane.controller)
                    pane.controller.loadStarted()
            } else {
                pane.finishedLoads += 1
                if (pane.controller)
                    pane.controller.loadEnded()
            }
        }
        onNavigationRequested: function (request) {
            if (pane.controller && pane.controller.allowsNavigation(request.url))
                return
            request.action = WebEngineNavigationRequest.IgnoreRequest
            pane.requested = false
            pane.refused += 1
        }
        onNewWindowRequested: function (request) {
            if (pane.controller && pane.controller.allowsNavigation(request.requestedUrl))
                web.url = request.requestedUrl
            else
                pane.refused += 1
        }
    }

    Connections {
        target: pane.controller
        function onStopLoading() { web.stop() }
    }
}
