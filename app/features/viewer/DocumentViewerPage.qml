import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// Shows one document offline: office documents, CSV and text in a local page
// that reaches nothing but its own workspace. Callers push it with filePath.
// Where the web engine is not set up, the document's text is shown instead.
Rectangle {
    id: page
    objectName: "documentViewerPage"
    property bool canGoBack: true
    property string filePath: ""
    // The name shown in the bar; the file's own name when empty.
    property string title: ""
    property real zoom: 1.0
    property bool outlineOpen: false
    property bool searched: false
    readonly property var controller: viewer.controller
    readonly property string status: controller.status
    readonly property bool textOnly: controller.textOnly
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas

    DocumentViewer {
        id: viewer
        filePath: page.filePath
    }

    function failureMessage(code) {
        switch (code) {
        case "unsupported_format": return AppLocalizations.pick("This kind of file cannot be shown here.", "Этот тип файла нельзя показать здесь.", "此类文件无法在这里显示。")
        case "corrupt_document": return AppLocalizations.pick("The file is empty or damaged.", "Файл пуст или повреждён.", "文件为空或已损坏。")
        case "encrypted_document": return AppLocalizations.pick("The file is protected with a password.", "Файл защищён паролем.", "文件受密码保护。")
        case "too_large": return AppLocalizations.pick("The file is too large to show.", "Файл слишком велик для показа.", "文件太大，无法显示。")
        case "suspicious_archive": return AppLocalizations.pick("The file looks unsafe and was not opened.", "Файл выглядит небезопасным и не был открыт.", "文件看起来不安全，未打开。")
        case "renderer_timeout": return AppLocalizations.pick("The document took too long to show.", "Документ слишком долго открывался.", "文档显示超时。")
        case "renderer_crashed": return AppLocalizations.pick("The document could not be shown.", "Не удалось показать документ.", "无法显示该文档。")
        case "not_found": return AppLocalizations.pick("The file could not be read.", "Не удалось прочитать файл.", "无法读取文件。")
        default: return AppLocalizations.pick("Something went wrong while preparing the document.", "При подготовке документа произошла ошибка.", "准备文档时出错。")
        }
    }

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        automaticallyImplyLeading: page.canGoBack
        title: page.title !== "" ? page.title : viewer.fileName
    }

    RowLayout {
        id: toolbar
        objectName: "viewerToolbar"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        height: 44
        spacing: 8
        enabled: page.status === "ready" || page.status === "rendering"

        ViewerToolButton {
            objectName: "viewerOutlineButton"
            text: AppLocalizations.pick("Contents", "Содержание", "目录")
            checkable: true
            checked: page.outlineOpen
            visible: page.controller.outline.length > 0 && !page.textOnly
            onToggled: page.outlineOpen = checked
        }
        // The program's own field, so it takes the theme's colours like the rest of the bar.
        VomaTextField {
            id: searchField
            objectName: "viewerSearchField"
            Layout.fillWidth: true
            Layout.maximumWidth: 320
            Layout.preferredHeight: 36
            topPadding: 8
            bottomPadding: 8
            font.pixelSize: 14
            visible: !page.textOnly
            hint: AppLocalizations.pick("Search in document", "Поиск в документе", "在文档中搜索")
            onAccepted: {
                page.searched = text.length > 0
                page.controller.search(text)
            }
        }
        Text {
            objectName: "viewerHits"
            visible: page.searched && !page.textOnly
            textFormat: Text.PlainText
            color: VomaColors.inkMuted
            font.pixelSize: 13
            text: page.controller.hits === 0
                  ? AppLocalizations.pick("No matches", "Нет совпадений", "无匹配")
                  : AppLocalizations.pick("%1 matches", "Совпадений: %1", "%1 处匹配").arg(page.controller.hits)
        }
        Item { Layout.fillWidth: true }
        ViewerToolButton {
            objectName: "viewerZoomOut"
            text: "\u2212"
            enabled: page.zoom > 0.5
            onClicked: page.zoom = Math.max(0.5, Math.round((page.zoom - 0.1) * 10) / 10)
        }
        Text {
            objectName: "viewerZoom"
            textFormat: Text.PlainText
            color: VomaColors.ink
            font.pixelSize: 13
            text: Math.round(page.zoom * 100) + "%"
        }
        ViewerToolButton {
            objectName: "viewerZoomIn"
            text: "+"
            enabled: page.zoom < 3
            onClicked: page.zoom = Math.min(3, Math.round((page.zoom + 0.1) * 10) / 10)
        }
    }

    // A page that drew only part of its document says so, so that a search that
    // finds nothing is not taken for the whole document's answer.
    Item {
        id: partialNote
        anchors.top: toolbar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        height: visible ? partialText.implicitHeight + 6 : 0
        visible: page.controller.truncated && !page.textOnly && page.status === "ready"
        Text {
            id: partialText
            objectName: "viewerPartialNote"
            width: parent.width
            leftPadding: 16
            rightPadding: 16
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            color: VomaColors.inkMuted
            font.pixelSize: 13
            text: AppLocalizations.pick("Only part of this document is shown: some sheets have more rows or columns than the viewer draws.",
                                        "Показана только часть документа: в некоторых листах больше строк или столбцов, чем показывает просмотр.",
                                        "仅显示了文档的一部分：某些工作表的行或列超出了查看器可显示的范围。")
        }
    }

    Item {
        id: content
        anchors.top: partialNote.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true

        ListView {
            id: outline
            objectName: "viewerOutline"
            visible: page.outlineOpen && !page.textOnly && page.status === "ready"
            width: visible ? Math.min(260, content.width / 3) : 0
            height: parent.height
            clip: true
            model: page.controller.outline
            delegate: ItemDelegate {
                required property string modelData
                required property int index
                width: outline.width
                highlighted: index === page.controller.index
                contentItem: Text {
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: VomaColors.ink
                    font.pixelSize: 13
                    text: modelData
                }
                onClicked: page.controller.goTo(index)
            }
        }

        Rectangle {
            id: documentArea
            anchors.left: outline.right
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            color: "white"

            Loader {
                id: webLoader
                objectName: "viewerWebLoader"
                active: viewer.webEngine && !page.textOnly && page.controller.pageUrl.toString() !== ""
                        && page.status !== "failed"
                // A web engine that cannot be loaded leaves the document's text.
                onStatusChanged: if (status === Loader.Error) page.controller.showTextOnly()
                // Until the page reports it is on screen, it lays out hidden in one pixel.
                width: page.controller.rendered ? parent.width : 1
                height: page.controller.rendered ? parent.height : 1
                Component.onCompleted: setSource("ViewerWebView.qml", { viewer: viewer })
                Binding {
                    target: webLoader.item
                    property: "zoomFactor"
                    value: page.zoom
                    when: webLoader.status === Loader.Ready
                }
            }

            ScrollView {
                id: textFallback
                objectName: "viewerTextFallback"
                anchors.fill: parent
                visible: page.textOnly && page.status !== "failed" && page.status !== "preparing"
                contentWidth: availableWidth
                Column {
                    width: textFallback.availableWidth
                    Text {
                        objectName: "viewerEngineNote"
                        width: parent.width
                        visible: text !== ""
                        leftPadding: 24
                        rightPadding: 24
                        topPadding: 16
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        color: "#57606a"
                        font.pixelSize: 13
                        text: viewer.engineRefusal === "userAccount"
                              ? AppLocalizations.pick("The full view of this document needs a normal user account: Voma is running as the system administrator (root).",
                                                      "Для полного просмотра документа нужна обычная учётная запись: Voma запущена от имени администратора системы (root).",
                                                      "完整查看此文档需要普通用户帐户：Voma 正以系统管理员（root）身份运行。")
                              : viewer.engineRefusal === "unavailable" || (viewer.webEngine && page.textOnly)
                              ? AppLocalizations.pick("The full view of this document is not available on this computer.",
                                                      "Полный просмотр документа на этом компьютере недоступен.",
                                                      "此电脑无法完整查看此文档。")
                              : ""
                    }
                    Text {
                        objectName: "viewerPlainText"
                        width: parent.width
                        padding: 24
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        color: "#1f2328"
                        font.pixelSize: 15 * page.zoom
                        text: page.controller.plainText !== ""
                              ? page.controller.plainText
                              : AppLocalizations.pick("This document can only be shown with its page, which is not available here.",
                                                      "Этот документ можно показать только на его странице, а она здесь недоступна.",
                                                      "此文档只能在其页面中显示，而这里无法使用该页面。")
                    }
                }
            }

            ProgressRing {
                objectName: "viewerBusy"
                anchors.centerIn: parent
                visible: page.status === "preparing" || (page.status === "rendering" && !page.textOnly)
            }

            ColumnLayout {
                objectName: "viewerFailure"
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 420)
                visible: page.status === "failed"
                spacing: 8
                Text {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    textFormat: Text.PlainText
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    color: "#1f2328"
                    text: AppLocalizations.pick("Preview unavailable", "Просмотр недоступен", "无法预览")
                }
                Text {
                    objectName: "viewerFailureMessage"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    color: "#57606a"
                    text: page.failureMessage(page.controller.failureCode)
                }
                Text {
                    objectName: "viewerFailureDetail"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    color: "#8c959f"
                    font.pixelSize: 12
                    text: page.controller.failureText
                }
            }
        }
    }

    // The toolbar's buttons in the theme's own ink, so they read in either theme.
    component ViewerToolButton: ToolButton {
        id: tool
        implicitWidth: Math.max(36, toolLabel.implicitWidth + 20)
        implicitHeight: 36
        contentItem: Text {
            id: toolLabel
            text: tool.text
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.family: VomaFonts.family
            font.pixelSize: 15
            color: tool.checked ? VomaColors.accentInk : VomaColors.ink
            opacity: tool.enabled ? 1 : 0.38
        }
        background: Rectangle {
            radius: 8
            color: tool.checked ? VomaColors.accentFill : VomaColors.ink
            opacity: tool.checked ? 1 : tool.down ? 0.16 : tool.hovered ? 0.08 : 0
        }
    }
}
