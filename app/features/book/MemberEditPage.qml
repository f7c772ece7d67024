import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// One member of the open book: alias, note, roles and bound devices, and the
// member's deletion. The owner and this device's own member are shown read-only.
// While a call is awaited every action waits, so nothing is sent twice; a call
// turned down keeps the page and what was typed, and says why at the bottom.
Rectangle {
    id: page
    objectName: "memberEditPage"
    property bool canGoBack: true
    property string memberId: ""
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas
    readonly property color cardColor: inPanel ? VomaColors.canvas : VomaColors.card
    // "Add device" scans the new device's card for this member, with the roles ticked here.
    property bool canAddDevices: true
    signal addDeviceRequested(string memberId, var roleIds)
    onAddDeviceRequested: (memberId, roleIds) => PageNav.openPanelPage(
        page, Qt.createComponent("qrc:/Voma/features/invite/InviteMemberScanPage.qml"),
        { canGoBack: true, memberId: memberId, permGroupIds: roleIds })

    MemberEditor {
        id: editor
        objectName: "memberEditor"
        localeName: AppLocalizations.localeName
        onMessage: text => { if (page.visible) message.show(text) }
        onClosed: saved => { if (page.visible) PageNav.closePage(page, saved ? true : undefined) }
        onLeftBook: PageNav.popToHome(page)
    }
    Component.onCompleted: {
        editor.memberId = page.memberId
        aliasField.text = editor.alias
        noteField.text = editor.note
    }
    function dialogHost() {
        let host = page
        for (let at = page; at; at = at.parent) {
            if (at.isPageHost === true)
                host = at
        }
        return host
    }
    function ask(component, properties, then) {
        const question = component.createObject(dialogHost(), properties)
        let confirmed = false
        question.accepted.connect(() => confirmed = true)
        question.closed.connect(() => {
            if (confirmed && page.visible) then()
            question.destroy()
        })
        question.open()
    }
    function removeDevice(row) {
        if (!editor.removeAsks(row.id, row.code)) return
        ask(removeQuestion, {}, () => editor.removeDevice(row.id, row.code))
    }
    function deleteMember() {
        if (editor.deleteAsks()) ask(deleteQuestion, {}, () => editor.deleteMember())
    }
    function addDevice() {
        if (editor.addDeviceAllowed()) page.addDeviceRequested(editor.memberId, editor.pickedRoles())
    }

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        automaticallyImplyLeading: page.canGoBack
        title: AppLocalizations.pick("Member access", "Доступ участника", "成员权限")
        BarTextAction {
            objectName: "memberSave"
            active: !editor.busy
            text: AppLocalizations.pick("Save", "Сохранить", "保存")
            onTapped: editor.save(aliasField.text, noteField.text)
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
            topPadding: 10
            spacing: 12
            VomaTextField {
                id: aliasField
                objectName: "memberAliasField"
                width: content.width
                enabled: !editor.readOnly
                label: AppLocalizations.pick("Member alias", "Псевдоним участника", "成员备注名")
                hint: AppLocalizations.pick("Only you can see this", "Видно только вам", "只有你能看到")
            }
            MutedLine {
                visible: editor.local
                text: AppLocalizations.pick(
                          "On this device you only save a name. After moving to a private cloud, bind their device and access.",
                          "На этом устройстве сохраняется только имя. После переноса в частное облако привяжите устройство и доступ.",
                          "在本机只保存一个名字。迁到私有云后，再绑定对方的设备和权限。")
            }
            VomaTextField {
                id: noteField
                objectName: "memberNoteField"
                width: content.width
                enabled: !editor.readOnly
                label: AppLocalizations.pick("Note about the member", "Заметка об участнике", "成员备注")
                hint: AppLocalizations.pick("Add a note", "Добавьте заметку", "添加备注")
            }
            MutedLine {
                text: AppLocalizations.pick(
                          "The alias and note stay as you wrote them if they change their name.",
                          "Псевдоним и заметка останутся как есть, даже если участник сменит имя.",
                          "对方改名后，备注名和备注仍保持你写的样子。")
            }
            Row {
                objectName: "inviteToCollaborate"
                visible: editor.local
                spacing: 6
                padding: 4
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: String.fromCodePoint(0xEB4B)
                    textFormat: Text.PlainText
                    font.family: VomaFonts.outlineIcons
                    font.pixelSize: 20
                    color: "#9A6528"
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: AppLocalizations.pick("Invite to collaborate", "Пригласить к совместной работе", "邀请协作")
                    textFormat: Text.PlainText
                    font.family: VomaFonts.family
                    font.pixelSize: 15
                    color: "#9A6528"
                }
                TapHandler { onTapped: cloudPrompt.open() }
            }
            CardColumn {
                objectName: "memberDevices"
                visible: deviceRows.count > 0 || addDeviceRow.visible
                width: content.width
                cardColor: page.cardColor
                Repeater {
                    id: deviceRows
                    model: editor.devices
                    Column {
                        id: device
                        required property var modelData
                        required property int index
                        objectName: "memberDevice_" + index
                        width: parent ? parent.width : 0
                        Rectangle {
                            visible: device.index > 0
                            x: 16
                            width: parent.width - 16
                            height: 1
                            color: VomaColors.hairline
                        }
                        Item {
                            width: parent.width
                            height: Math.max(56, deviceTexts.implicitHeight + 20)
                            RowLayout {
                                anchors.fill: parent
                                anchors.leftMargin: 16
                                anchors.rightMargin: 4
                                spacing: 12
                                Text {
                                    text: String.fromCodePoint(device.modelData.plugin ? 0xEBD9 : 0xEA8A)
                                    textFormat: Text.PlainText
                                    font.family: VomaFonts.outlineIcons
                                    font.pixelSize: 22
                                    color: VomaColors.inkMuted
                                }
                                Column {
                                    id: deviceTexts
                                    Layout.fillWidth: true
                                    spacing: 2
                                    Text {
                                        objectName: "deviceTitle"
                                        width: parent.width
                                        text: device.modelData.title
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        font.family: VomaFonts.family
                                        font.pixelSize: 16
                                        color: VomaColors.ink
                                    }
                                    Text {
                                        objectName: "deviceSubtitle"
                                        visible: text.length > 0
                                        text: device.modelData.subtitle
                                        textFormat: Text.PlainText
                                        font.family: VomaFonts.family
                                        font.pixelSize: 13
                                        color: VomaColors.inkMuted
                                    }
                                }
                                VomaListIconButton {
                                    objectName: "removeDevice"
                                    visible: device.modelData.removable
                                    enabled: !editor.busy
                                    icon: 0xEB55
                                    tooltip: AppLocalizations.pick("Remove device", "Удалить устройство", "移除设备")
                                    onPressed: page.removeDevice(device.modelData)
                                }
                            }
                        }
                    }
                }
                Item {
                    id: addDeviceRow
                    objectName: "addDeviceRow"
                    visible: page.canAddDevices && !editor.local
                    enabled: editor.canAddDevice && !editor.busy
                    width: parent.width
                    height: Math.max(56, addTexts.implicitHeight + 20)
                    opacity: enabled ? 1 : 0.5
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 16
                        anchors.rightMargin: 12
                        spacing: 12
                        Text {
                            text: String.fromCodePoint(0xEB0B)
                            textFormat: Text.PlainText
                            font.family: VomaFonts.outlineIcons
                            font.pixelSize: 22
                            color: "#9A6528"
                        }
                        Column {
                            id: addTexts
                            Layout.fillWidth: true
                            Text {
                                width: parent.width
                                text: AppLocalizations.pick("Add device", "Добавить устройство", "添加设备")
                                textFormat: Text.PlainText
                                font.family: VomaFonts.family
                                font.pixelSize: 16
                                color: VomaColors.ink
                            }
                            Text {
                                visible: !editor.canAddDevice
                                width: parent.width
                                text: AppLocalizations.pick("Device limit reached. Remove an unused device to add a new one.",
                                                            "Достигнут предел устройств. Удалите ненужное, чтобы добавить новое.",
                                                            "设备数已达上限。移除不用的设备后再添加。")
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font.family: VomaFonts.family
                                font.pixelSize: 13
                                color: VomaColors.inkMuted
                            }
                        }
                        VomaListChevron { visible: editor.canAddDevice }
                    }
                    TapHandler { onTapped: page.addDevice() }
                }
            }
            Column {
                visible: !editor.readOnly
                width: content.width
                spacing: 8
                SectionTitle {
                    width: parent.width
                    text: AppLocalizations.pick("Roles", "Роли", "角色")
                }
                MutedLine {
                    text: AppLocalizations.pick("A person can have several roles. Capabilities union; “needs approval” is strict.",
                                                "У человека может быть несколько ролей. Права складываются; «нужно одобрение» действует строго.",
                                                "一个人可以有多个角色。能力取并集；“需审批”从严。")
                }
                CardColumn {
                    width: parent.width
                    cardColor: page.cardColor
                    Repeater {
                        model: editor.roles
                        Column {
                            id: roleRow
                            required property var modelData
                            required property int index
                            width: parent ? parent.width : 0
                            Rectangle {
                                visible: roleRow.index > 0
                                x: 16
                                width: parent.width - 16
                                height: 1
                                color: VomaColors.hairline
                            }
                            VomaCheckboxListTile {
                                objectName: "memberRole_" + roleRow.modelData.id
                                width: parent.width
                                title: roleRow.modelData.title
                                value: roleRow.modelData.ticked
                                onChanged: editor.toggleRole(roleRow.modelData.id)
                            }
                        }
                    }
                }
            }
            MutedLine {
                visible: editor.readOnly && !editor.ownMember
                text: AppLocalizations.pick("The owner device cannot be re-permissioned", "Права устройства владельца не меняются", "主人设备不能重新设置权限")
            }
            Text {
                objectName: "deleteMember"
                visible: !editor.readOnly
                opacity: editor.busy ? 0.5 : 1
                text: AppLocalizations.pick("Delete member", "Удалить участника", "删除成员")
                textFormat: Text.PlainText
                font.family: VomaFonts.family
                font.pixelSize: 15
                color: VomaColors.error
                padding: 4
                TapHandler {
                    enabled: !editor.busy
                    onTapped: page.deleteMember()
                }
            }
        }
    }

    component MutedLine: Text {
        width: content.width
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.family: VomaFonts.family
        font.pixelSize: 12
        color: VomaColors.inkMuted
    }
    Component {
        id: removeQuestion
        VomaConfirmDialog {
            objectName: "removeDeviceQuestion"
            title: AppLocalizations.pick("Remove device", "Удалить устройство", "移除设备")
            text: AppLocalizations.pick("This only removes this device. The ledger, entries, and this member stay.",
                                        "Удаляется только это устройство. Книга, записи и участник остаются.",
                                        "只移除这台设备。账本、流水和这个成员都保留。")
            confirmText: AppLocalizations.pick("Remove device", "Удалить устройство", "移除设备")
        }
    }
    Component {
        id: deleteQuestion
        VomaConfirmDialog {
            objectName: "deleteMemberQuestion"
            title: AppLocalizations.pick("Delete member", "Удалить участника", "删除成员")
            text: AppLocalizations.pick("This member can no longer be chosen when recording.",
                                        "Этого участника больше нельзя будет выбрать при записи.",
                                        "记账时将不能再选择这个成员。")
            confirmText: AppLocalizations.pick("Confirm deletion", "Подтвердить удаление", "确认删除")
            destructive: true
        }
    }
    // Members join a book on a private cloud; the owner is offered the way there.
    BookData {
        id: ownership
        localeName: AppLocalizations.localeName
    }
    VomaConfirmDialog {
        id: cloudPrompt
        objectName: "cloudPrompt"
        parent: page.dialogHost()
        title: AppLocalizations.pick("Members", "Участники", "成员")
        text: AppLocalizations.pick("Only a private-cloud ledger can add members to collaborate.",
                                    "Добавлять участников для совместной работы может только книга в частном облаке.",
                                    "只有私有云账本可以添加成员协作。")
        cancelText: ownership.owner ? AppLocalizations.pick("Cancel", "Отмена", "取消") : ""
        confirmText: ownership.owner ? AppLocalizations.pick("Ledger data", "Данные книги", "账本数据")
                                     : AppLocalizations.pick("Confirm", "Подтвердить", "确认")
        onAccepted: if (ownership.owner) PageNav.openPanelPage(page, Qt.createComponent("qrc:/Voma/features/clouds/BookDataPage.qml"),
                                                               { bookId: ownership.currentBookId, canGoBack: true })
    }
    ShortMessage {
        id: message
        objectName: "memberMessage"
    }
}
