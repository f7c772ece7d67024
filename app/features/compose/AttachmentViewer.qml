import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Pdf
import Voma

// The attachment viewer over the whole window: one page per attachment. Pictures
// zoom (wheel, pinch, the zoom buttons or + and -) up to covering the window and
// 2.5 times more, PDFs show their pages, anything else its kind with "Open in
// another app". Any attachment of the list can be shared: by e-mail or into a
// folder. Its copies go with it.
Popup {
    id: viewer
    objectName: "attachmentViewer"
    property string bookId: ""
    property var files: []
    property int startIndex: 0
    readonly property int current: pager.currentIndex
    readonly property var page: viewerModel.pages[current] || ({})
    property bool zoomed: false
    property real zoom: 1
    // Files are being chosen for sharing or shared: the viewer stays open meanwhile.
    readonly property bool sharing: viewerModel.sharing || shareMenu.opened || folderDialog.visible
    property var shareChoice: []

    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: 0
    modal: true
    focus: true
    closePolicy: sharing ? Popup.NoAutoClose : Popup.CloseOnEscape
    onClosed: destroy()
    background: Rectangle { color: "black" }

    AttachmentViewerModel {
        id: viewerModel
        bookId: viewer.bookId
        files: viewer.files
        onOpenFinished: ok => { if (!ok) failure.show(viewer.couldNotOpen) }
        onShareFinished: ok => { if (!ok) failure.show(viewer.couldNotOpen) }
    }
    readonly property string couldNotOpen: AppLocalizations.pick("Could not open this file", "Не удалось открыть файл", "无法打开此文件")

    function move(step) {
        const target = current + step
        if (target >= 0 && target < pager.count) pager.currentIndex = target
    }
    function zoomBy(factor) {
        const item = pager.currentItem
        if (item && item.zoomBy) item.zoomBy(factor)
    }
    // One attachment is shared at once; of several, the user picks.
    function share() {
        if (sharing) return
        if (files.length === 1) {
            shareChosen([0])
            return
        }
        const names = files.map(file => file.name || "")
        const picker = sharePicker.createObject(Overlay.overlay, { names: names, current: current, selected: [current] })
        picker.chosen.connect(shareChosen)
        picker.open()
    }
    function shareChosen(indices) {
        if (!viewer.visible || indices.length === 0) return
        shareChoice = indices
        if (viewerModel.shareStandIn) viewerModel.share(indices, "standIn")
        else shareMenu.popup(shareButton, 0, shareButton.height)
    }
    Component {
        id: sharePicker
        AttachmentSharePicker {}
    }
    // The desktop's ways to share: its e-mail composer, or a folder.
    Menu {
        id: shareMenu
        objectName: "shareSheet"
        MenuItem {
            objectName: "share-email"
            text: AppLocalizations.pick("Send by e-mail", "Отправить по почте", "通过电子邮件发送")
            onTriggered: viewerModel.share(viewer.shareChoice, "email")
        }
        MenuItem {
            objectName: "share-folder"
            text: AppLocalizations.pick("Save to a folder…", "Сохранить в папку…", "保存到文件夹…")
            onTriggered: FileDialogGuard.open(folderDialog)
        }
    }
    FolderDialog {
        id: folderDialog
        title: AppLocalizations.pick("Save to a folder…", "Сохранить в папку…", "保存到文件夹…")
        onAccepted: viewerModel.share(viewer.shareChoice, "folder", selectedFolder)
    }

    contentItem: FocusScope {
        focus: true
        Keys.onLeftPressed: viewer.move(-1)
        Keys.onRightPressed: viewer.move(1)
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Plus || event.key === Qt.Key_Equal) { viewer.zoomBy(1.25); event.accepted = true }
            else if (event.key === Qt.Key_Minus) { viewer.zoomBy(0.8); event.accepted = true }
        }

        ListView {
            id: pager
            objectName: "previewPager"
            anchors.fill: parent
            orientation: ListView.Horizontal
            snapMode: ListView.SnapOneItem
            highlightRangeMode: ListView.StrictlyEnforceRange
            highlightMoveDuration: 200
            boundsBehavior: Flickable.StopAtBounds
            interactive: !viewer.zoomed
            clip: true
            model: viewer.files.length
            currentIndex: viewer.startIndex
            onCurrentIndexChanged: viewer.zoomed = false
            delegate: Loader {
                id: pageLoader
                required property int index
                readonly property var pageData: viewerModel.pages[index] || ({})
                width: pager.width
                height: pager.height
                function zoomBy(factor) { if (item && item.zoomBy) item.zoomBy(factor) }
                Component.onCompleted: viewerModel.prepare(index)
                sourceComponent: pageData.state === "ready" && pageData.kind === "image" ? imagePage
                               : pageData.state === "ready" && pageData.kind === "pdf" ? pdfPage
                               : pageData.state === "idle" || pageData.state === "loading" ? waiting
                               : fallback
                Component {
                    id: waiting
                    Item {
                        ProgressRing { anchors.centerIn: parent }
                    }
                }
                Component {
                    id: imagePage
                    ZoomImage {
                        rules: viewerModel
                        source: pageLoader.pageData.url
                        active: pageLoader.index === viewer.current
                        onZoomedChanged: if (active) viewer.zoomed = zoomed
                        onFailed: pageLoader.sourceComponent = fallback
                    }
                }
                Component {
                    id: pdfPage
                    Item {
                        PdfDocument {
                            id: pdf
                            source: pageLoader.pageData.url
                            onStatusChanged: if (pdf.status === PdfDocument.Ready) pdfView.scaleToWidth(pdfView.width, pdfView.height)
                        }
                        PdfMultiPageView {
                            id: pdfView
                            objectName: "previewPdf"
                            anchors.fill: parent
                            anchors.topMargin: 56
                            anchors.bottomMargin: 56
                            document: pdf
                            function zoomBy(factor) { renderScale = Math.max(0.25, Math.min(8, renderScale * factor)) }
                        }
                        function zoomBy(factor) { pdfView.zoomBy(factor) }
                        Text {
                            visible: pdf.status === PdfDocument.Error
                            anchors.centerIn: parent
                            text: AppLocalizations.pick("Preview unavailable", "Предпросмотр недоступен", "无法预览")
                            textFormat: Text.PlainText
                            color: "white"
                            font.family: VomaFonts.family
                            font.pixelSize: 15
                        }
                    }
                }
                Component {
                    id: fallback
                    Item {
                        Column {
                            anchors.centerIn: parent
                            width: Math.min(parent.width - 48, 360)
                            spacing: 12
                            Rectangle {
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: 72
                                height: 72
                                radius: 16
                                color: Qt.rgba(1, 1, 1, 0.1)
                                Text {
                                    anchors.centerIn: parent
                                    text: String.fromCodePoint(pageLoader.pageData.icon)
                                    textFormat: Text.PlainText
                                    font.family: VomaFonts.outlineIcons
                                    font.pixelSize: 40
                                    color: pageLoader.pageData.tint || "white"
                                }
                            }
                            Text {
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                text: pageLoader.pageData.name
                                textFormat: Text.PlainText
                                elide: Text.ElideMiddle
                                color: "white"
                                font.family: VomaFonts.family
                                font.pixelSize: 16
                            }
                            Text {
                                objectName: "previewUnavailable"
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                text: AppLocalizations.pick("Preview unavailable", "Предпросмотр недоступен", "无法预览")
                                textFormat: Text.PlainText
                                color: Qt.rgba(1, 1, 1, 0.7)
                                font.family: VomaFonts.family
                                font.pixelSize: 14
                            }
                            Button {
                                objectName: "previewOpenExternally"
                                anchors.horizontalCenter: parent.horizontalCenter
                                visible: pageLoader.pageData.state === "ready"
                                flat: true
                                palette.buttonText: "white"
                                text: String.fromCodePoint(0xEA99) + "  "
                                      + AppLocalizations.pick("Open in another app", "Открыть в другом приложении", "用其他应用打开")
                                font.family: VomaFonts.family
                                onClicked: viewerModel.openExternally(pageLoader.index)
                                contentItem: Text {
                                    text: parent.text
                                    textFormat: Text.PlainText
                                    color: "white"
                                    font.family: VomaFonts.family + ", " + VomaFonts.outlineIcons
                                    font.pixelSize: 15
                                }
                            }
                        }
                    }
                }
            }
        }

        Rectangle {
            id: topBar
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: 56
            color: Qt.rgba(0, 0, 0, 0.55)
            BarButton {
                id: closeButton
                objectName: "preview-close"
                anchors.left: parent.left
                glyph: 0xEB55
                tip: AppLocalizations.pick("Close", "Закрыть", "关闭")
                enabled: !viewer.sharing
                onPressed: viewer.close()
            }
            Text {
                objectName: "previewTitle"
                anchors { left: closeButton.right; right: shareButton.left; verticalCenter: parent.verticalCenter; leftMargin: 8; rightMargin: 8 }
                text: viewer.page.name || ""
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                maximumLineCount: 1
                color: "white"
                font.family: VomaFonts.family
                font.pixelSize: 16
            }
            BarButton {
                id: shareButton
                objectName: "preview-share"
                anchors.right: parent.right
                glyph: 0xEB21
                busy: viewerModel.sharing
                enabled: !viewer.sharing
                tip: AppLocalizations.pick("Share", "Поделиться", "分享")
                onPressed: viewer.share()
            }
        }

        Rectangle {
            id: bottomBar
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 56
            color: Qt.rgba(0, 0, 0, 0.55)
            Row {
                anchors.centerIn: parent
                spacing: 8
                BarButton {
                    objectName: "preview-zoom-out"
                    visible: viewer.page.kind === "image" || viewer.page.kind === "pdf"
                    glyph: 0xEB57
                    tip: AppLocalizations.pick("Zoom out", "Уменьшить", "缩小")
                    onPressed: viewer.zoomBy(0.8)
                }
                BarButton {
                    objectName: "preview-previous"
                    enabled: viewer.current > 0
                    glyph: 0xEA60
                    tip: AppLocalizations.pick("Previous", "Назад", "上一个")
                    onPressed: viewer.move(-1)
                }
                Text {
                    objectName: "previewCounter"
                    anchors.verticalCenter: parent.verticalCenter
                    text: (viewer.current + 1) + " / " + pager.count
                    textFormat: Text.PlainText
                    color: "white"
                    font.family: VomaFonts.family
                    font.pixelSize: 15
                }
                BarButton {
                    objectName: "preview-next"
                    enabled: viewer.current < pager.count - 1
                    glyph: 0xEA61
                    tip: AppLocalizations.pick("Next", "Далее", "下一个")
                    onPressed: viewer.move(1)
                }
                BarButton {
                    objectName: "preview-zoom-in"
                    visible: viewer.page.kind === "image" || viewer.page.kind === "pdf"
                    glyph: 0xEB56
                    tip: AppLocalizations.pick("Zoom in", "Увеличить", "放大")
                    onPressed: viewer.zoomBy(1.25)
                }
            }
        }
        ShortMessage { id: failure }
    }

    // One picture, fitted between the bars; zoomed it pans, and pages turn only
    // while it is not.
    component ZoomImage: Flickable {
        id: zoomer
        objectName: "preview-image"
        property url source
        property bool active: false
        property real zoom: 1
        readonly property bool zoomed: zoom > 1.01
        readonly property real inset: 56
        readonly property real fit: picture.implicitWidth > 0 && picture.implicitHeight > 0
                                    ? Math.min(width / picture.implicitWidth, (height - 2 * inset) / picture.implicitHeight) : 1
        property var rules: null  // the viewer's model, which knows the largest zoom
        readonly property real maxZoom: rules ? rules.maxScale(Qt.size(picture.implicitWidth, picture.implicitHeight),
                                                               Qt.size(width, height), inset, inset) : 2.5
        signal failed()

        function zoomBy(factor) {
            const next = Math.max(1, Math.min(maxZoom, zoom * factor))
            const centre = Qt.point(contentX + width / 2, contentY + height / 2)
            const ratio = next / zoom
            zoom = next
            contentX = Math.max(0, Math.min(contentWidth - width, centre.x * ratio - width / 2))
            contentY = Math.max(0, Math.min(contentHeight - height, centre.y * ratio - height / 2))
        }
        onActiveChanged: if (!active) zoom = 1
        clip: true
        interactive: zoomed
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: Math.max(width, picture.implicitWidth * fit * zoom)
        contentHeight: Math.max(height, picture.implicitHeight * fit * zoom)
        Image {
            id: picture
            objectName: "previewPicture"
            source: zoomer.source
            asynchronous: true
            autoTransform: true
            smooth: true
            mipmap: true
            width: implicitWidth * zoomer.fit * zoomer.zoom
            height: implicitHeight * zoomer.fit * zoomer.zoom
            x: (zoomer.contentWidth - width) / 2
            y: (zoomer.contentHeight - height) / 2
            onStatusChanged: if (status === Image.Error) zoomer.failed()
        }
        WheelHandler {
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
            onWheel: event => zoomer.zoomBy(event.angleDelta.y > 0 ? 1.15 : 1 / 1.15)
        }
        PinchHandler {
            target: null
            property real startZoom: 1
            onActiveChanged: if (active) startZoom = zoomer.zoom
            onActiveScaleChanged: zoomer.zoomBy(startZoom * activeScale / zoomer.zoom)
        }
    }

    component BarButton: Item {
        id: barButton
        property int glyph: 0
        property string tip
        property bool busy: false
        signal pressed()
        // Notices arrive beside the viewer's buttons, never over them.
        readonly property bool noticesKeepClear: true
        width: 48
        height: 48
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        opacity: enabled ? 1 : 0.38
        Rectangle {
            anchors.centerIn: parent
            width: 40
            height: 40
            radius: 20
            color: "white"
            opacity: barTap.pressed ? 0.2 : barHover.hovered ? 0.1 : 0
        }
        ProgressRing {
            anchors.centerIn: parent
            width: 20
            height: 20
            visible: barButton.busy
        }
        Text {
            anchors.centerIn: parent
            visible: !barButton.busy
            text: String.fromCodePoint(barButton.glyph)
            textFormat: Text.PlainText
            font.family: VomaFonts.outlineIcons
            font.pixelSize: 24
            color: "white"
        }
        HoverHandler { id: barHover }
        // Taken from the press on: a close at the release must not hand the tap
        // on to the book drawer's edge beneath, whose dim would then swallow the
        // next tap on the page.
        TapHandler { id: barTap; gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: barButton.pressed() }
        VomaToolTip {
            delay: 600
            visible: barHover.hovered && barButton.tip.length > 0
            text: barButton.tip
        }
    }
}
