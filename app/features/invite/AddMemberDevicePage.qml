import QtQuick
import QtQuick.Controls
import Voma

// One more device for an existing member: the device's short code, the member,
// and the roles the device gets, which only a manager may change here. Confirm
// adds the device; the page closes with true, or stays with the reason.
Rectangle {
    id: page
    objectName: "addMemberDevicePage"
    property bool canGoBack: true
    property string cardText: ""
    property string memberId: ""
    // The roles to tick at the start; null takes the member's own.
    property var permGroupIds: null
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas

    AddMemberDevice {
        id: adding
        objectName: "addMemberDevice"
        localeName: AppLocalizations.localeName
        cardText: page.cardText
        memberId: page.memberId
        onDone: PageNav.closePage(page, true)
        permGroupIds: page.permGroupIds
        onRefused: text => message.show(text)
    }

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        automaticallyImplyLeading: page.canGoBack
        title: AppLocalizations.pick("Add device", "Добавить устройство", "添加设备")
        QuietButton {
            objectName: "addDeviceConfirm"
            enabled: !adding.busy
            text: AppLocalizations.pick("Confirm", "Подтвердить", "确认")
            onClicked: adding.confirm()
        }
    }
    Flickable {
        anchors.fill: parent
        anchors.topMargin: bar.height + 4
        contentHeight: content.height + 32
        clip: true
        Column {
            id: content
            x: (parent.width - width) / 2
            width: Math.min(parent.width - 32, 640)
            spacing: 12
            Text {
                objectName: "addDeviceShortCode"
                text: adding.shortCode
                textFormat: Text.PlainText
                font.family: VomaFonts.family
                font.pixelSize: 20
                font.weight: Font.DemiBold
                color: VomaColors.ink
            }
            Muted {
                objectName: "addDeviceMemberLabel"
                text: adding.memberLabel
            }
            Muted {
                text: AppLocalizations.pick("This device joins this member and uses their current permissions. Nothing is saved until you confirm.",
                                            "Устройство присоединится к этому участнику с его текущими правами. Ничего не сохранится, пока вы не подтвердите.",
                                            "此设备将归入该成员，并使用其当前权限。确认前不会保存任何内容。")
            }
            RoleCard {
                objectName: "addDeviceRoles"
                roles: adding.roles
                editable: adding.canToggle
                onToggled: roleId => adding.toggle(roleId)
            }
        }
    }
    ShortMessage {
        id: message
        objectName: "addDeviceMessage"
    }
    component Muted: Text {
        width: parent ? parent.width : 0
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        font.family: VomaFonts.family
        font.pixelSize: 13
        color: VomaColors.inkMuted
    }
}
