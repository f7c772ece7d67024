import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// The accounts into which reimbursements are to be paid to this user, kept on
// this device; a card opens its payee for editing, the plus adds one.
Rectangle {
    id: page
    objectName: "payeesPage"
    property bool canGoBack: true
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas
    readonly property color cardColor: inPanel ? VomaColors.canvas : VomaColors.card

    ReimbursePayeeList { id: payees }

    function open(payeeId) {
        return PageNav.openPanelPage(page, Qt.createComponent("qrc:/Voma/features/me/ReimbursePayeeEditPage.qml"),
                                     { canGoBack: true, payeeId: payeeId || "" })
    }

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        automaticallyImplyLeading: page.canGoBack
        title: AppLocalizations.pick("Reimbursement accounts", "Счета для возмещения", "报销账户")
        VomaListIconButton {
            objectName: "addPayee"
            icon: 0xEB0B
            tooltip: AppLocalizations.pick("Add reimbursement account", "Добавить счёт для возмещения", "添加报销账户")
            onPressed: page.open("")
        }
    }
    Text {
        objectName: "noPayees"
        visible: payees.rows.length === 0
        anchors.centerIn: parent
        text: AppLocalizations.pick("No reimbursement account yet", "Счетов для возмещения пока нет", "还没有报销账户")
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
        model: payees.rows
        header: Item { height: 4 }
        delegate: Rectangle {
            id: card
            required property var modelData
            objectName: "payee_" + modelData.id
            x: (list.width - width) / 2
            width: Math.min(list.width - 32, 640)
            height: Math.max(68, cardColumn.implicitHeight + 24)
            radius: VomaTheme.radius
            color: page.cardColor
            TapHandler { onTapped: page.open(card.modelData.id) }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 12
                Rectangle {
                    Layout.preferredWidth: 44
                    Layout.preferredHeight: 44
                    radius: 10
                    color: VomaColors.accentFill
                    clip: true
                    Image {
                        anchors.fill: parent
                        visible: card.modelData.image.length > 0
                        source: card.modelData.image
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                    }
                    Text {
                        visible: card.modelData.image.length === 0
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: String.fromCodePoint(0xEB11)
                        font.family: VomaFonts.outlineIcons
                        font.pixelSize: 22
                        color: VomaColors.inkMuted
                    }
                }
                ColumnLayout {
                    id: cardColumn
                    Layout.fillWidth: true
                    spacing: 2
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Text {
                            objectName: "payeeInstitution"
                            Layout.maximumWidth: card.width * 0.5
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            text: card.modelData.institution
                            font.family: VomaFonts.family
                            font.pixelSize: 15
                            color: VomaColors.ink
                        }
                        Text {
                            objectName: "payeeMasked"
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            text: card.modelData.masked
                            font.family: VomaFonts.family
                            font.pixelSize: 13
                            color: VomaColors.inkMuted
                        }
                    }
                    Text {
                        objectName: "payeeNote"
                        visible: card.modelData.note.length > 0
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        text: card.modelData.note
                        font.family: VomaFonts.family
                        font.pixelSize: 13
                        color: VomaColors.inkMuted
                    }
                }
                VomaListChevron {}
            }
        }
    }
}
