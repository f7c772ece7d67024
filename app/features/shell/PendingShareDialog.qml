import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic as Basic
import QtQuick.Layouts
import Voma

// The incoming files waiting for the current book: up to nine are chosen for one
// new entry, and any of them can be thrown away. Closed without a choice, the
// files keep waiting.
Dialog {
    id: dialog
    objectName: "pendingShareDialog"
    readonly property real cardWidth: Math.min(460 + 48, (parent ? parent.width : 508) - 48)

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: cardWidth
    padding: 24
    topPadding: 12
    closePolicy: shares.busy ? Popup.NoAutoClose : Popup.CloseOnEscape
    function openWith() {
        shares.load()
        if (shares.rows.length > 0) open()
    }

    PendingShares {
        id: shares
        onEmptied: dialog.close()
    }
    // Every file still shown, paged in the viewer from the one tapped.
    function preview(index) {
        if (shares.busy) return
        const files = shares.rows.map(row => ({ name: row.name, mime: row.mime, path: row.path }))
        AttachmentRoutes.open(dialog.parent, "", files, index)
    }

    background: Rectangle {
        radius: 28
        color: VomaColors.card
    }
    header: RowLayout {
        Text {
            Layout.fillWidth: true
            leftPadding: 24
            topPadding: 24
            text: AppLocalizations.pick("Pending attachments", "Ожидающие вложения", "待处理附件")
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.family: VomaFonts.family
            font.pixelSize: 20
            font.weight: Font.DemiBold
            color: VomaColors.ink
        }
        Basic.Button {
            objectName: "pendingClearAll"
            Layout.topMargin: 20
            Layout.rightMargin: 16
            flat: true
            enabled: !shares.busy
            id: clearAll
            text: AppLocalizations.pick("Clear all", "Очистить всё", "全部清除")
            font.family: VomaFonts.family
            font.pixelSize: 14
            contentItem: Text {
                text: clearAll.text
                textFormat: Text.PlainText
                font: clearAll.font
                color: VomaColors.accentInk
                opacity: clearAll.enabled ? 1 : 0.38
            }
            onClicked: shares.discardAll()
        }
    }
    contentItem: ColumnLayout {
        spacing: 0
        ScrollView {
            Layout.preferredWidth: dialog.cardWidth - 48
            Layout.preferredHeight: Math.min(list.contentHeight,
                                             (dialog.parent ? dialog.parent.height : 600) * 0.55)
            clip: true
            ListView {
                id: list
                model: shares.rows
                delegate: Item {
                    id: row
                    required property var modelData
                    required property int index
                    width: list.width
                    height: Math.max(56, title.implicitHeight + 16) + (modelData.first ? 9 : 0)
                    Rectangle {
                        visible: row.modelData.first
                        width: parent.width
                        height: 1
                        color: VomaColors.hairline
                    }
                    Rectangle {
                        objectName: "pendingRow"
                        y: row.modelData.first ? 9 : 0
                        width: parent.width
                        height: parent.height - y
                        radius: 12
                        color: row.modelData.selected ? Qt.rgba(VomaColors.accentInk.r, VomaColors.accentInk.g,
                                                                 VomaColors.accentInk.b, 0.12) : "transparent"
                        TapHandler {
                            onTapped: point => {
                                if (point.position.x < face.x + face.width + 8) dialog.preview(row.index)
                                else shares.toggle(row.modelData.path)
                            }
                        }
                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 8
                            spacing: 12
                            // Its picture or the tile of its kind; a tap previews it among the others.
                            AttachFace {
                                id: face
                                objectName: "preview-" + row.modelData.path
                                side: 48
                                file: ({ name: row.modelData.name, mime: row.modelData.mime, path: row.modelData.path })
                            }
                            Text {
                                id: title
                                Layout.fillWidth: true
                                text: row.modelData.name
                                textFormat: Text.PlainText
                                maximumLineCount: 2
                                wrapMode: Text.Wrap
                                elide: Text.ElideRight
                                font.family: VomaFonts.family
                                font.pixelSize: 15
                                color: VomaColors.ink
                            }
                            VomaListIconButton {
                                objectName: "discard-" + row.modelData.path
                                icon: 0xEB55
                                color: VomaColors.error
                                enabled: !shares.busy
                                tooltip: AppLocalizations.pick("Discard file", "Удалить файл", "丢弃文件")
                                onPressed: shares.discard([row.modelData.path])
                            }
                        }
                    }
                }
            }
        }
        Text {
            objectName: "pendingError"
            visible: shares.error.length > 0
            Layout.topMargin: 8
            textFormat: Text.PlainText
            text: shares.error === "limit" ? AppLocalizations.pick("Up to 9", "Не больше 9", "最多 9 个")
                : AppLocalizations.pick("Could not receive attachments. Retry; source files are kept.",
                                        "Не удалось принять вложения. Повторите; исходные файлы сохранены.",
                                        "接收附件失败，请重试；原文件未被移除")
            color: VomaColors.error
            font.family: VomaFonts.family
            font.pixelSize: 14
        }
        ProgressRing {
            Layout.alignment: Qt.AlignHCenter
            visible: shares.busy
        }
    }
    footer: Item {
        implicitHeight: add.implicitHeight + 24
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 24
            spacing: 8
            Basic.Button {
                id: later
                objectName: "pendingLater"
                flat: true
                enabled: !shares.busy
                text: AppLocalizations.pick("Later", "Позже", "稍后")
                font.family: VomaFonts.family
                font.pixelSize: 15
                contentItem: Text {
                    text: later.text
                    textFormat: Text.PlainText
                    font: later.font
                    color: VomaColors.ink
                }
                onClicked: dialog.close()
            }
            Basic.Button {
                id: add
                objectName: "pendingAdd"
                enabled: !shares.busy && shares.selectedCount > 0
                text: (shares.ai ? AppLocalizations.pick("AI", "ИИ", "AI") : AppLocalizations.pick("Add", "Добавить", "添加"))
                      + (shares.selectedCount > 0 ? " (" + shares.selectedCount + ")" : "")
                font.family: VomaFonts.family
                font.pixelSize: 15
                background: Rectangle {
                    radius: 20
                    color: VomaColors.accentFill
                    opacity: add.enabled ? 1 : 0.38
                }
                contentItem: Text {
                    text: add.text
                    textFormat: Text.PlainText
                    font: add.font
                    color: VomaColors.accentInk
                }
                onClicked: {
                    shares.add()
                    dialog.close()
                }
            }
        }
    }
}
