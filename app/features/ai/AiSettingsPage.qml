import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// AI bookkeeping: the switch, the service in use, what is sent, and the three
// services with their state; a service's row opens its own page.
Rectangle {
    id: page
    objectName: "aiSettingsPage"
    property bool canGoBack: true
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas
    readonly property color cardColor: inPanel ? VomaColors.canvas : VomaColors.card

    AiSettingsModel {
        id: ai
        objectName: "aiSettingsModel"
        localeName: AppLocalizations.localeName
    }

    function openVendor(vendor) {
        return PageNav.openPanelPage(page, Qt.createComponent("qrc:/Voma/features/ai/AiProviderPage.qml"),
                                     { canGoBack: true, vendor: vendor })
    }
    function dialogHost() {
        let host = page
        for (let at = page; at; at = at.parent) {
            if (at.isPageHost === true)
                host = at
        }
        return host
    }
    function stateWord(state) {
        if (state === "inUse") return AppLocalizations.pick("In use", "Используется", "使用中")
        if (state === "ready") return AppLocalizations.pick("Ready", "Готово", "已配置")
        return AppLocalizations.pick("Not set up", "Не настроено", "未配置")
    }

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        automaticallyImplyLeading: page.canGoBack
        title: AppLocalizations.pick("AI bookkeeping", "ИИ-учёт", "AI 记账")
    }

    Flickable {
        anchors.fill: parent
        anchors.topMargin: bar.height + 4
        contentHeight: column.height + 24
        clip: true
        Column {
            id: column
            x: (parent.width - width) / 2
            width: Math.min(parent.width - 32, 640)
            spacing: 12
            Rectangle {
                width: parent.width
                height: switchRows.height
                radius: VomaTheme.radius
                color: page.cardColor
                Column {
                    id: switchRows
                    width: parent.width
                    VomaSwitchListTile {
                        objectName: "aiEnabled"
                        width: parent.width
                        title: AppLocalizations.pick("Use AI bookkeeping", "Включить ИИ-учёт", "开启 AI 记账")
                        value: ai.enabled
                        onChanged: value => ai.setEnabled(value)
                    }
                    MeSettingRow {
                        objectName: "aiModelRow"
                        label: AppLocalizations.pick("Model", "Модель", "使用模型")
                        value: ai.activeText.length > 0 ? ai.activeText : AppLocalizations.pick("Not set", "Не выбрано", "未设置")
                        chevron: ai.canPick
                        onTapped: pickDialog.createObject(page.dialogHost()).open()
                    }
                }
            }
            Text {
                width: parent.width
                leftPadding: 16
                rightPadding: 16
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                font.family: VomaFonts.family
                font.pixelSize: 13
                color: VomaColors.inkMuted
                text: AppLocalizations.pick(
                          "Nothing is recorded until you confirm. Each send includes only that text or file, plus category and account names.",
                          "Запись появляется только после подтверждения. Отправляется только этот текст или файл, а также названия категорий и счетов.",
                          "确认后才入账。一次只发送这次的文字或文件，加上分类名和账户名。")
            }
            Rectangle {
                width: parent.width
                height: vendorRows.height
                radius: VomaTheme.radius
                color: page.cardColor
                Column {
                    id: vendorRows
                    width: parent.width
                    // Three fixed rows: the services never change, only their state does.
                    Repeater {
                        model: 3
                        MeSettingRow {
                            required property int index
                            readonly property var vendorRow: ai.vendors[index] || ({ vendor: "", label: "", state: "" })
                            objectName: "aiVendor_" + ["qwen", "gemini", "gpt"][index]
                            label: vendorRow.label
                            value: page.stateWord(vendorRow.state)
                            onTapped: page.openVendor(vendorRow.vendor)
                        }
                    }
                }
            }
        }
    }

    Component {
        id: pickDialog
        ChoiceDialog {
            objectName: "aiModelDialog"
            title: AppLocalizations.pick("Model", "Модель", "使用模型")
            current: {
                for (const row of ai.pickRows) if (row.current) return row.vendor
                return ""
            }
            options: ai.pickRows.map(row => ({ value: row.vendor, label: row.label }))
            onChosen: value => ai.setActive(value)
        }
    }
}
