import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// The sync status of one cloud book: what its sync is doing and when it last
// succeeded, the items still waiting for the server, and "Sync now".
Rectangle {
    id: page
    property string bookId
    property bool canGoBack: false
    color: VomaColors.canvas

    readonly property var iconGlyphs: ({
        cloud_sync: 0xF84F, cloud_off: 0xED3E, cloud_queue: 0xF855,
        cloud_upload: 0xEA75, cloud_done: 0xF84D, cloud: 0xEA76
    })

    SyncStatusBoard {
        id: status
        bookId: page.bookId
        localeName: AppLocalizations.localeName
    }

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        title: AppLocalizations.pick("Sync tasks", "Задачи синхронизации", "同步任务")
        automaticallyImplyLeading: page.canGoBack
        Text {
            textFormat: Text.PlainText
            objectName: "syncNow"
            readonly property bool enabled_: !status.syncVisible
            rightPadding: 8
            text: AppLocalizations.pick("Sync now", "Синхронизировать", "立即同步")
            font.family: VomaFonts.family
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: enabled_ ? "#9A6528" : VomaColors.inkMuted
            TapHandler { enabled: parent.enabled_; onTapped: dialog.start() }
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        anchors.topMargin: bar.height + 4
        contentHeight: content.height + 32
        clip: true
        ColumnLayout {
            id: content
            x: (flick.width - width) / 2
            width: Math.min(flick.width - 32, 720)
            spacing: 12
            Rectangle {
                objectName: "statusCard"
                Layout.fillWidth: true
                implicitHeight: 56
                radius: VomaTheme.radius
                color: VomaColors.card
                VomaToolTip {
                    visible: statusHover.hovered
                    text: status.cardTooltip
                }
                HoverHandler { id: statusHover }
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    spacing: 8
                    Text {
                        textFormat: Text.PlainText
                        objectName: "activityIcon"
                        property string iconName: status.icon
                        text: String.fromCodePoint(page.iconGlyphs[status.icon] || 0xEA76)
                        font.family: VomaFonts.outlineIcons
                        font.pixelSize: 22
                        color: status.icon === "cloud_off" ? VomaColors.error : "#9A6528"
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "activityLabel"
                        text: status.label
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.family: VomaFonts.family
                        font.pixelSize: 15
                        color: VomaColors.ink
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: "·"
                        font.family: VomaFonts.family
                        font.pixelSize: 15
                        color: VomaColors.inkMuted
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "lastSync"
                        Layout.fillWidth: true
                        text: status.lastSyncLine
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.family: VomaFonts.family
                        font.pixelSize: 13
                        color: VomaColors.inkMuted
                        VomaToolTip {
                            visible: timeHover.hovered
                            text: status.lastSyncTooltip
                        }
                        HoverHandler { id: timeHover }
                    }
                }
            }
            Text {
                textFormat: Text.PlainText
                objectName: "itemsHeading"
                Layout.topMargin: 8
                text: AppLocalizations.pick("Sync tasks", "Задачи синхронизации", "同步任务") + " · " + status.items.length
                font.family: VomaFonts.family
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: VomaColors.ink
            }
            Rectangle {
                visible: status.items.length === 0
                Layout.fillWidth: true
                implicitHeight: 56
                radius: VomaTheme.radius
                color: VomaColors.card
                Row {
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: String.fromCodePoint(0xEA67)
                        font.family: VomaFonts.outlineIcons
                        font.pixelSize: 22
                        color: VomaColors.inkMuted
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: AppLocalizations.pick("No changes waiting to sync", "Нет изменений для синхронизации", "没有待同步的更改")
                        font.family: VomaFonts.family
                        font.pixelSize: 15
                        color: VomaColors.ink
                    }
                }
            }
            Repeater {
                model: status.items
                Rectangle {
                    id: tile
                    required property var modelData
                    Layout.fillWidth: true
                    implicitHeight: tileRow.implicitHeight + 24
                    radius: VomaTheme.radius
                    color: VomaColors.card
                    RowLayout {
                        id: tileRow
                        x: 16
                        y: 12
                        width: parent.width - 32
                        spacing: 12
                        Text {
                            textFormat: Text.PlainText
                            Layout.alignment: Qt.AlignTop
                            text: String.fromCodePoint(0xEA75)
                            font.family: VomaFonts.outlineIcons
                            font.pixelSize: 22
                            color: "#9A6528"
                        }
                        Column {
                            Layout.fillWidth: true
                            spacing: 2
                            Text {
                                width: parent.width
                                text: tile.modelData.title
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                font.family: VomaFonts.family
                                font.pixelSize: 15
                                color: VomaColors.ink
                            }
                            Text {
                                visible: text.length > 0
                                width: parent.width
                                text: tile.modelData.detail
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                font.family: VomaFonts.family
                                font.pixelSize: 13
                                color: VomaColors.inkMuted
                            }
                        }
                        MoneyText {
                            visible: tile.modelData.hasAmount
                            objectName: "itemAmount"
                            cents: tile.modelData.cents
                            currency: tile.modelData.currency || "CNY"
                            alignment: Text.AlignRight
                            color: tile.modelData.colorOf === "doc"
                                   ? VomaColors.docAmountColor(tile.modelData.colorKind, VomaColors.dark)
                                   : VomaColors.txAmountColor(tile.modelData.colorKind, VomaColors.dark)
                            font: Qt.font({ family: VomaFonts.family, pixelSize: 14, weight: Font.DemiBold })
                        }
                    }
                }
            }
        }
    }

    // The sync-now dialog: a ring while the run goes, then its outcome. Only the
    // newest run's outcome shows, and only it may close the dialog.
    Popup {
        id: dialog
        objectName: "syncDialog"
        property int run: 0
        property bool running: false
        property bool success: false
        property string message
        function start() {
            visible = true
            running = true
            run = status.startRun()
        }
        parent: Overlay.overlay
        modal: true
        dim: true
        closePolicy: Popup.NoAutoClose
        width: 280
        height: 220
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? (parent.height - height) / 2 : 0
        background: Rectangle { color: VomaColors.card; radius: 16 }
        Connections {
            target: status
            function onRunEnded(run, success, pushed, text) {
                if (run !== dialog.run || !dialog.visible) return
                dialog.running = false
                dialog.success = success
                dialog.message = success
                        ? (pushed > 0 ? AppLocalizations.pick("Wrote " + pushed + " to the cloud", "В облако записано: " + pushed, "已写入云端 " + pushed + " 条")
                                      : AppLocalizations.pick("Cloud is up to date", "Облако уже актуально", "云端已是最新"))
                        : text
                if (success) closer.restart()
            }
        }
        Timer {
            id: closer
            interval: 1200
            onTriggered: if (dialog.success && !dialog.running) dialog.close()
        }
        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 16
            spacing: 12
            Item { Layout.fillHeight: true }
            ProgressRing {
                visible: dialog.running
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 36
                Layout.preferredHeight: 36
            }
            Text {
                textFormat: Text.PlainText
                visible: !dialog.running
                Layout.alignment: Qt.AlignHCenter
                text: String.fromCodePoint(dialog.success ? 0xEA67 : 0xEA05)
                font.family: VomaFonts.outlineIcons
                font.pixelSize: 40
                color: dialog.success ? "#3C9A5F" : VomaColors.error
            }
            Text {
                textFormat: Text.PlainText
                objectName: "syncDialogText"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: dialog.running ? AppLocalizations.pick("Syncing", "Синхронизация", "正在同步") : dialog.message
                font.family: VomaFonts.family
                font.pixelSize: 15
                color: VomaColors.ink
            }
            Item { Layout.fillHeight: true }
            RowLayout {
                visible: !dialog.running && !dialog.success
                Layout.alignment: Qt.AlignRight
                spacing: 16
                Text {
                    textFormat: Text.PlainText
                    objectName: "syncCancel"
                    text: AppLocalizations.pick("Cancel", "Отмена", "取消")
                    font.family: VomaFonts.family
                    font.pixelSize: 15
                    color: VomaColors.inkMuted
                    TapHandler { onTapped: dialog.close() }
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "syncRetry"
                    text: AppLocalizations.pick("Retry", "Повторить", "重试")
                    font.family: VomaFonts.family
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: "#9A6528"
                    TapHandler { onTapped: dialog.start() }
                }
            }
        }
    }
}
