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
    // The page loads once the web channel's script is in place, and again only
    // for another document: the controller announces the address only when it
    // changes, since every assignment loads the page anew.
    property bool scriptsReady: false
    url: scriptsReady ? controller.pageUrl : ""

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
    Component.onCompleted: {
        const channel = WebEngine.script()
        channel.name = "webchannel"
        channel.sourceUrl = "qrc:///qtwebchannel/qwebchannel.js"
        channel.injectionPoint = WebEngineScript.DocumentCreation
        channel.worldId = WebEngineScript.MainWorld
        web.userScripts.insert(channel)
        scriptsReady = true
    }

    onNavigationRequested: function(request) {
        if (!web.viewer.mayNavigate(request.url)) request.action = WebEngineNavigationRequest.IgnoreRequest
    }
    // Some navigations (the blank page) are not offered for a decision: a page
    // that got away anyway is brought back to its workspace.
    onUrlChanged: {
        if (url.toString() !== "" && !web.viewer.mayNavigate(url))
            web.url = Qt.binding(function() { return web.scriptsReady ? web.controller.pageUrl : "" })
    }
    onNewWindowRequested: function(request) {}
    onRenderProcessTerminated: function(status, code) { web.controller.rendererGone() }
    onLoadingChanged: function(request) {
        if (request.status === WebEngineView.LoadFailedStatus
                && request.url.toString() === web.controller.pageUrl.toString())
            web.controller.pageLoadFailed()
    }
    onContextMenuRequested: function(request) { request.accepted = true }

    Connections {
        target: web.controller
        function onPageScript(script, generation) {
            web.runJavaScript(script, function() { web.controller.scriptFinished(generation) })
        }
    }
}
