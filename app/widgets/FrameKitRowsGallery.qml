import QtQuick
import QtQuick.Layouts
import Voma

// A sample sheet of the kit's list-row controls: switch rows, checkbox rows (one
// mixed), trailing icon buttons, and bare controls lined up with the rows by
// their insets. Taps change the values, so the sheet also tries them out.
Rectangle {
    id: root
    property bool darkTheme: false
    property bool nowOn: true
    property bool approvalOn: false
    property var cashChecked: true
    property var cardChecked: false
    property var allChecked: null
    property bool bareOn: true
    color: VomaColors.canvas
    Binding { target: VomaColors; property: "dark"; value: root.darkTheme }

    component Heading: Text {
        textFormat: Text.PlainText
        font.family: VomaFonts.family
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: VomaColors.inkMuted
    }
    component Card: Rectangle {
        default property alias rows: column.data
        Layout.alignment: Qt.AlignTop
        Layout.preferredWidth: 400
        implicitHeight: column.implicitHeight + 16
        radius: 20
        color: VomaColors.card
        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.topMargin: 8
            anchors.bottomMargin: 8
            spacing: 0
        }
    }
    component Glyph: Text {
        property int code
        textFormat: Text.PlainText
        text: String.fromCodePoint(code)
        font.family: VomaFonts.outlineIcons
        font.pixelSize: 24
        color: VomaColors.inkMuted
    }
    component PlainRow: RowLayout {
        property alias title: label.text
        Layout.fillWidth: true
        Layout.preferredHeight: 56
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        spacing: 16
        Text {
            id: label
            Layout.fillWidth: true
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.family: VomaFonts.family
            font.pixelSize: 16
            color: VomaColors.ink
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 24
        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            spacing: 12
            Heading { text: AppLocalizations.pick("Switch rows", "Строки с переключателем", "开关行") }
            Card {
                VomaSwitchListTile {
                    Layout.fillWidth: true
                    title: AppLocalizations.pick("Now", "Сейчас", "此刻")
                    value: root.nowOn
                    onChanged: value => root.nowOn = value
                }
                VomaSwitchListTile {
                    Layout.fillWidth: true
                    title: AppLocalizations.pick("Approval before posting", "Согласование перед проводкой", "记账前需审批")
                    subtitle: AppLocalizations.pick("Members' entries wait for a manager", "Записи участников ждут руководителя",
                                                    "成员的流水需等待管理员审批")
                    secondary: Component { Glyph { code: 0xEA35 } }
                    value: root.approvalOn
                    onChanged: value => root.approvalOn = value
                }
                VomaSwitchListTile {
                    Layout.fillWidth: true
                    enabled: false
                    title: AppLocalizations.pick("Sync over mobile data", "Синхронизация по мобильной сети", "使用移动数据同步")
                    value: true
                }
                PlainRow {
                    title: AppLocalizations.pick("Bare switch", "Отдельный переключатель", "单独的开关")
                    VomaRowControl {
                        inset: 4
                        VomaSwitch { value: root.bareOn; onChanged: value => root.bareOn = value }
                    }
                }
            }
        }
        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            spacing: 12
            Heading { text: AppLocalizations.pick("Checkbox rows", "Строки с флажком", "复选行") }
            Card {
                VomaCheckboxListTile {
                    Layout.fillWidth: true
                    tristate: true
                    title: AppLocalizations.pick("All accounts", "Все счета", "全部账户")
                    subtitle: AppLocalizations.pick("Some chosen", "Выбраны некоторые", "已选部分")
                    value: root.allChecked
                    onChanged: value => root.allChecked = value
                }
                VomaCheckboxListTile {
                    Layout.fillWidth: true
                    title: AppLocalizations.pick("Cash", "Наличные", "现金")
                    secondary: Component { CurrencyIcon { currency: "CNY"; size: 22 } }
                    value: root.cashChecked
                    onChanged: value => root.cashChecked = value
                }
                VomaCheckboxListTile {
                    Layout.fillWidth: true
                    title: AppLocalizations.pick("Bank card", "Банковская карта", "银行卡")
                    secondary: Component { CurrencyIcon { currency: "USD"; size: 22 } }
                    value: root.cardChecked
                    onChanged: value => root.cardChecked = value
                }
                PlainRow {
                    title: AppLocalizations.pick("Bare checkbox", "Отдельный флажок", "单独的复选框")
                    VomaRowControl {
                        inset: 15
                        VomaCheckbox { value: root.cashChecked; onChanged: value => root.cashChecked = value }
                    }
                }
            }
        }
        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            spacing: 12
            Heading { text: AppLocalizations.pick("Icon buttons", "Кнопки-значки", "图标按钮") }
            Card {
                PlainRow {
                    title: "Li Lei · 6225 8801 2345"
                    VomaListIconButton {
                        icon: 0xEB04
                        tooltip: AppLocalizations.pick("Edit", "Изменить", "编辑")
                    }
                }
                PlainRow {
                    title: "Han Meimei"
                    VomaListIconButton {
                        icon: 0xEB41
                        color: VomaColors.error
                        tooltip: AppLocalizations.pick("Delete", "Удалить", "删除")
                    }
                }
                PlainRow {
                    title: AppLocalizations.pick("Copy the address", "Скопировать адрес", "复制地址")
                    VomaListIconButton {
                        icon: 0xEA7A
                        tooltip: AppLocalizations.pick("Copy", "Копировать", "复制")
                    }
                }
            }
        }
        Item { Layout.fillWidth: true }
    }
}
