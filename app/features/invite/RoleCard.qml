import QtQuick
import Voma

// The heading "Roles", what several roles mean, and the book's roles as a card
// of ticked rows separated by lines; a tap asks to toggle.
Column {
    id: section
    // Rows {id, title, note, picked}: the note says what the role may do.
    property var roles: []
    property bool editable: true
    signal toggled(string roleId)
    // "Manage" beside the heading opens the role list; shown where the page offers it.
    property bool manageOffered: false
    signal manageRequested
    width: parent ? parent.width : 0
    spacing: 12
    Item {
        width: parent.width
        height: heading.implicitHeight
        Text {
            id: heading
            topPadding: 8
            text: AppLocalizations.pick("Roles", "Роли", "角色")
            textFormat: Text.PlainText
            font.family: VomaFonts.family
            font.pixelSize: 16
            font.weight: Font.DemiBold
            color: VomaColors.ink
        }
        Text {
            objectName: "roleCardManage"
            visible: section.manageOffered
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            text: AppLocalizations.pick("Manage", "Управлять", "管理")
            textFormat: Text.PlainText
            font.family: VomaFonts.family
            font.pixelSize: 14
            color: section.editable ? VomaColors.accentInk : VomaColors.inkMuted
            TapHandler {
                enabled: section.editable
                onTapped: section.manageRequested()
            }
        }
    }
    Text {
        width: parent.width
        wrapMode: Text.Wrap
        text: AppLocalizations.pick("A person can have several roles. Capabilities union; “needs approval” is strict.",
                                    "У человека может быть несколько ролей. Права объединяются; «нужно одобрение» строже.",
                                    "一个人可以有多个角色。权限取并集；“需审批”从严。")
        textFormat: Text.PlainText
        font.family: VomaFonts.family
        font.pixelSize: 13
        color: VomaColors.inkMuted
    }
    Rectangle {
        width: parent.width
        height: rows.height
        radius: VomaTheme.radius
        color: VomaColors.card
        Column {
            id: rows
            width: parent.width
            Repeater {
                model: section.roles
                delegate: Column {
                    id: row
                    required property var modelData
                    required property int index
                    width: rows.width
                    Rectangle {
                        visible: row.index > 0
                        width: parent.width
                        height: 1
                        color: VomaColors.hairline
                    }
                    VomaCheckboxListTile {
                        objectName: "roleRow_" + row.modelData.id
                        width: parent.width
                        enabled: section.editable
                        title: row.modelData.title
                        subtitle: row.modelData.note
                        value: row.modelData.picked
                        onChanged: section.toggled(row.modelData.id)
                    }
                }
            }
        }
    }
}
