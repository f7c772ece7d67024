import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// The common frame of a home card: the title row (drag handle, title, header figure
// or, while editing, the choose-periods and remove buttons), then the body.
Rectangle {
    id: frame
    property string title
    property bool editing: false
    property bool hasPeriodsAction: false
    property Item dragHandle: null
    property Component trailing: null
    default property alias body: bodyHolder.data
    signal removeRequested
    signal periodsRequested

    implicitHeight: column.implicitHeight + 14 + 16
    radius: VomaTheme.radius
    color: VomaColors.card

    ColumnLayout {
        id: column
        x: 16
        y: 14
        width: parent.width - 32
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            spacing: 0
            Item {
                id: handleSlot
                visible: frame.dragHandle !== null
                Layout.preferredWidth: frame.dragHandle ? frame.dragHandle.implicitWidth + 8 : 0
                Layout.preferredHeight: 24
                Component.onCompleted: if (frame.dragHandle) frame.dragHandle.parent = handleSlot
            }
            Text {
                Layout.fillWidth: true
                text: frame.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: VomaFonts.family
                font.pixelSize: 16
                font.weight: Font.Bold
                color: VomaColors.ink
            }
            Loader {
                active: !frame.editing && frame.trailing !== null
                visible: active
                sourceComponent: frame.trailing
            }
            IconButton {
                visible: frame.editing && frame.hasPeriodsAction
                objectName: "choosePeriods"
                glyph: 0xEC38
                tip: AppLocalizations.pick("Choose periods", "Выбрать периоды", "选择时段")
                onTapped: frame.periodsRequested()
            }
            IconButton {
                visible: frame.editing
                objectName: "removeCard"
                glyph: 0xEA68
                glyphColor: Qt.rgba(0xC4 / 255, 0x3C / 255, 0x3C / 255, 0.9)
                tip: AppLocalizations.pick("Remove card", "Удалить карточку", "删除卡片")
                onTapped: frame.removeRequested()
            }
        }
        Item {
            id: bodyHolder
            Layout.fillWidth: true
            implicitHeight: childrenRect.height
        }
        Text {
            textFormat: Text.PlainText
            visible: frame.editing && frame.hasPeriodsAction
            Layout.fillWidth: true
            Layout.topMargin: 4
            wrapMode: Text.Wrap
            text: AppLocalizations.pick("Mix this week, this month, and this year. Pick at least one.",
                                        "Неделя, месяц и год — любая комбинация, минимум один.",
                                        "本周、本月、本年可任意组合，至少勾一项")
            font.family: VomaFonts.family
            font.pixelSize: 12
            color: VomaColors.inkMuted
        }
    }

    component IconButton: Item {
        id: button
        property int glyph
        property color glyphColor: VomaColors.inkMuted
        property string tip
        signal tapped
        implicitWidth: 36
        implicitHeight: 36
        Text {
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: String.fromCodePoint(button.glyph)
            font.family: VomaFonts.outlineIcons
            font.pixelSize: 22
            color: button.glyphColor
        }
        VomaToolTip {
            visible: hover.hovered
            text: button.tip
        }
        HoverHandler { id: hover }
        TapHandler { onTapped: button.tapped() }
    }
}
