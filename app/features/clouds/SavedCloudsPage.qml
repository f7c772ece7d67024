import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// The clouds this device has saved, one card each, and adding one by scanning its
// QR code. Removing forgets only this device's entry; a cloud that a book or an
// unfinished upload uses stays.
Rectangle {
    id: page
    objectName: "savedCloudsPage"
    property bool canGoBack: true
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas
    readonly property color cardColor: inPanel ? VomaColors.canvas : VomaColors.card
    readonly property string inUseText: AppLocalizations.pick("This cloud is in use and cannot be removed.",
                                                              "Облако используется, удалить его настройки нельзя.",
                                                              "不可删除正在使用的云端。")

    SavedCloudsList {
        id: clouds
        objectName: "savedCloudsList"
        localeName: AppLocalizations.localeName
        onRefused: text => message.show(text)
    }
    function dialogHost() {
        let host = page
        for (let at = page; at; at = at.parent) {
            if (at.isPageHost === true)
                host = at
        }
        return host
    }
    function scan() {
        PageNav.openPanelPage(page, scanPage, {})
    }
    function askRemove(row) {
        if (row.inUse) {
            message.show(inUseText)
            return
        }
        const question = removeQuestion.createObject(dialogHost())
        let confirmed = false
        question.accepted.connect(() => confirmed = true)
        question.closed.connect(() => {
            question.destroy()
            if (confirmed) clouds.remove(row.id)
        })
        question.open()
    }

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        automaticallyImplyLeading: page.canGoBack
        title: AppLocalizations.pick("Cloud management", "Управление облаками", "云端管理")
        VomaListIconButton {
            objectName: "savedCloudsScan"
            icon: 0xEBC8
            tooltip: AppLocalizations.pick("Scan to add", "Добавить по QR", "扫码添加")
            onPressed: page.scan()
        }
    }
    Text {
        objectName: "savedCloudsEmpty"
        visible: clouds.rows.length === 0
        anchors.centerIn: parent
        text: AppLocalizations.pick("No clouds added yet", "Облака ещё не добавлены", "尚未添加云端")
        textFormat: Text.PlainText
        font.family: VomaFonts.family
        font.pixelSize: 15
        color: VomaColors.inkMuted
    }
    ListView {
        id: list
        anchors.fill: parent
        anchors.topMargin: bar.height + 4
        clip: true
        spacing: 8
        model: clouds.rows
        header: Item { height: 4 }
        delegate: Rectangle {
            id: card
            required property var modelData
            objectName: "savedCloudRow_" + modelData.id
            x: (list.width - width) / 2
            width: Math.min(list.width - 32, 640)
            height: 64
            radius: VomaTheme.radius
            color: page.cardColor
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 8
                spacing: 12
                Text {
                    text: String.fromCodePoint(0xEA76)
                    textFormat: Text.PlainText
                    font.family: VomaFonts.outlineIcons
                    font.pixelSize: 24
                    color: "#9A6528"
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    RowLayout {
                        spacing: 8
                        Text {
                            objectName: "savedCloudTitle"
                            // Room is left for the tag and the delete button.
                            Layout.maximumWidth: card.width - 260
                            text: card.modelData.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.family: VomaFonts.family
                            font.pixelSize: 15
                            color: VomaColors.ink
                        }
                        Rectangle {
                            objectName: "savedCloudNoCreate"
                            visible: !card.modelData.canCreate
                            implicitWidth: tag.implicitWidth + 12
                            implicitHeight: tag.implicitHeight + 4
                            radius: 6
                            color: VomaColors.accentFill
                            Text {
                                id: tag
                                anchors.centerIn: parent
                                text: AppLocalizations.pick("Cannot create ledgers", "Нет права создавать книги", "无权建账")
                                textFormat: Text.PlainText
                                font.family: VomaFonts.family
                                font.pixelSize: 12
                                color: VomaColors.inkMuted
                            }
                        }
                        Item { Layout.fillWidth: true }
                    }
                    Text {
                        Layout.fillWidth: true
                        text: card.modelData.subtitle
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        font.family: VomaFonts.family
                        font.pixelSize: 13
                        color: VomaColors.inkMuted
                    }
                }
                VomaListIconButton {
                    objectName: "savedCloudRemove"
                    icon: 0xEB41
                    color: card.modelData.inUse ? Qt.rgba(VomaColors.ink.r, VomaColors.ink.g, VomaColors.ink.b, 0.38) : VomaColors.ink
                    tooltip: card.modelData.inUse ? page.inUseText
                                                  : AppLocalizations.pick("Remove from list", "Убрать из списка", "从列表删除")
                    onPressed: page.askRemove(card.modelData)
                }
            }
        }
    }
    ShortMessage {
        id: message
        objectName: "savedCloudsMessage"
    }
    Component {
        id: removeQuestion
        VomaConfirmDialog {
            objectName: "savedCloudRemoveQuestion"
            title: AppLocalizations.pick("Remove from list", "Убрать из списка", "从列表删除")
            text: AppLocalizations.pick(
                      "Remove only this device’s saved cloud configuration. The server and cloud ledgers will remain.",
                      "Будут удалены только настройки облака на этом устройстве. Сервер и книги в облаке останутся.",
                      "仅删除本机保存的云端配置，不会删除服务器或云端账本。")
            confirmText: AppLocalizations.pick("Remove from list", "Убрать из списка", "从列表删除")
        }
    }
    Component {
        id: scanPage
        CloudScanPage {}
    }
}
