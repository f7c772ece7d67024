import QtQuick
import QtWebEngine
import QtWebChannel

// The document's page in a web view of its own: an off-the-record profile whose
// every request is checked against the workspace, no navigation away, no new
// windows, and one object on the web channel through which the page posts.
WebEngineView {
    id: web
    objectName: "viewerWebView"
    required property var viewer
    readonly property var controller: viewer.controller
    url: controller.pageUrl

    profile: WebEngineProfile {
        id: viewProfile
        offTheRecord: true
        httpCacheType: WebEngineProfile.MemoryHttpCache
        Component.onCompleted: web.viewer.guardProfile(viewProfile)
    }
    settings.javascriptCanOpenWindows: false
    settings.javascriptCanAccessClipboard: false
    settings.localContentCanAccessRemoteUrls: false
    settings.localContentCanAccessFileUrls: true
    settings.pluginsEnabled: false
    settings.localStorageEnabled: false
    settings.autoLoadIconsForPage: false

    QtObject {
        id: pageHost
        WebChannel.id: "vomaViewer"
        function post(text) {
            if (typeof text === "string") web.viewer.post(text)
        }
    }
    webChannel: WebChannel { registeredObjects: [pageHost] }
    userScripts.collection: [{
        name: "webchannel",
        sourceUrl: "qrc:///qtwebchannel/qwebchannel.js",
        injectionPoint: WebEngineScript.DocumentCreation,
        worldId: WebEngineScript.MainWorld
    }]

    onNavigationRequested: function(request) {
        if (!web.viewer.mayNavigate(request.url)) request.action = WebEngineNavigationRequest.IgnoreRequest
    }
    onNewWindowRequested: function(request) {}
    onRenderProcessTerminated: function(status, code) { web.controller.rendererGone() }
    onContextMenuRequested: function(request) { request.accepted = true }

    Connections {
        target: web.controller
        function onPageScript(script, generation) {
            web.runJavaScript(script, function() { web.controller.scriptFinished(generation) })
        }
    }
}
