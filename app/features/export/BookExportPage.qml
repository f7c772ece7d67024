import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Voma

// Exporting one book to a workbook: the range with its presets, the four filters
// (each opens the pick page), images and attachments, and the Export button. The
// run's progress, questions and save dialog are shown here; closing the page ends
// a run without a file.
Rectangle {
    id: page
    objectName: "bookExportPage"
    property string bookId
    property bool canGoBack: true
    readonly property string title: AppLocalizations.pick("Export ledger", "Экспорт книги", "导出账本")
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas
    readonly property color cardColor: inPanel ? VomaColors.canvas : VomaColors.card
    readonly property var filterTitles: [
        AppLocalizations.pick("Expense categories", "Категории расходов", "支出分类"),
        AppLocalizations.pick("Income categories", "Категории доходов", "收入分类"),
        AppLocalizations.pick("Account", "Счёт", "账户"),
        AppLocalizations.pick("Members", "Участники", "成员")
    ]
    readonly property var filterGlyphs: [0xEB42, 0xEB43, 0xEB75, 0xEBF2]

    BookExport {
        id: exporter
        objectName: "bookExport"
        localeName: AppLocalizations.localeName
        bookId: page.bookId
        onQuestion: (kind, text, confirmText) => {
            question.kind = kind
            question.text = text
            question.confirmText = confirmText
            question.answered = false
            question.open()
        }
        onSaveAsked: name => {
            saveDialog.selectedFile = saveDialog.currentFolder + "/" + encodeURIComponent(name)
            if (!FileDialogGuard.open(saveDialog)) exporter.saveTo("")
        }
        onMessage: (text, kind) => message.show(text)
    }

    function openPick(filter) {
        if (exporter.busy) return
        PageNav.openPanelPage(page, pickPage, { title: page.filterTitles[filter], source: exporter, filter: filter })
    }
    function openPresets() {
        if (exporter.busy) return
        presets.current = exporter.preset
        presets.open()
    }

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        title: page.title
        automaticallyImplyLeading: page.canGoBack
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
            Rectangle {
                width: content.width
                height: rows.height
                radius: VomaTheme.radius
                color: page.cardColor
                Column {
                    id: rows
                    width: parent.width
                    ExportTile {
                        objectName: "exportRange"
                        glyph: 0xEA52
                        title: AppLocalizations.pick("Date", "Дата", "日期")
                        value: exporter.rangeText
                        onTapped: page.openPresets()
                    }
                    Repeater {
                        model: 4
                        ExportTile {
                            required property int index
                            objectName: "exportFilter_" + index
                            glyph: page.filterGlyphs[index]
                            title: page.filterTitles[index]
                            value: exporter.filterValues[index] || ""
                            onTapped: page.openPick(index)
                        }
                    }
                }
            }
            Rectangle {
                width: content.width
                height: switches.height
                radius: VomaTheme.radius
                color: page.cardColor
                Column {
                    id: switches
                    width: parent.width
                    VomaSwitchListTile {
                        objectName: "exportImages"
                        width: parent.width
                        enabled: !exporter.busy
                        title: AppLocalizations.pick("Export images", "Экспорт изображений", "导出图片")
                        subtitle: AppLocalizations.pick("Export transactions and their images",
                                                        "Экспорт операций и их изображений", "导出流水及其图片")
                        value: exporter.images
                        onChanged: value => exporter.images = value
                    }
                    VomaSwitchListTile {
                        objectName: "exportAttachments"
                        width: parent.width
                        enabled: !exporter.busy
                        title: exporter.labels.exportAttachments
                        subtitle: exporter.labels.exportAttachmentsHint
                        value: exporter.attachments
                        onChanged: value => exporter.attachments = value
                    }
                }
            }
            TreasureButton {
                objectName: "exportButton"
                width: content.width
                enabled: !exporter.busy
                text: exporter.syncing ? AppLocalizations.pick("Syncing", "Синхронизация", "正在同步")
                                       : AppLocalizations.pick("Export", "Экспортировать", "导出")
                onClicked: exporter.startExport()
            }
        }
    }

    component ExportTile: Item {
        id: tile
        property int glyph
        property string title
        property string value
        signal tapped
        width: rows.width
        height: 56
        opacity: exporter.busy ? 0.6 : 1
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 12
            spacing: 12
            Text {
                text: String.fromCodePoint(tile.glyph)
                textFormat: Text.PlainText
                font.family: VomaFonts.outlineIcons
                font.pixelSize: 22
                color: "#9A6528"
            }
            Text {
                text: tile.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                Layout.fillWidth: true
                font.family: VomaFonts.family
                font.pixelSize: 16
                color: VomaColors.ink
            }
            Text {
                objectName: "exportTileValue"
                text: tile.value
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                Layout.maximumWidth: tile.width * 0.45
                font.family: VomaFonts.family
                font.pixelSize: 14
                color: VomaColors.inkMuted
            }
            VomaListChevron {}
        }
        TapHandler {
            enabled: !exporter.busy
            onTapped: tile.tapped()
        }
    }

    ChoiceSheet {
        id: presets
        objectName: "exportPresetSheet"
        choices: [AppLocalizations.pick("This year", "Год", "本年"), AppLocalizations.pick("This month", "Месяц", "本月"),
                  AppLocalizations.pick("This week", "Неделя", "本周"), AppLocalizations.pick("Custom", "Свой период", "自定义")]
        onChosen: index => {
            if (!page.visible) return
            if (index < 3) exporter.setPreset(index)
            else rangePicker.openWith(exporter.firstDay, exporter.lastDay)
        }
    }
    ExportRangePicker {
        id: rangePicker
        objectName: "exportRangePicker"
        onPicked: (first, last) => { if (page.visible) exporter.setCustomDays(first, last) }
    }

    // The run's progress over the whole window; only the run (or Cancel) closes it.
    Popup {
        id: progressDialog
        objectName: "exportProgress"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        visible: exporter.progressShown
        closePolicy: Popup.NoAutoClose
        width: Math.min(420, (parent ? parent.width : 420) - 48)
        padding: 24
        background: Rectangle {
            radius: 28
            color: VomaColors.card
        }
        contentItem: Column {
            spacing: 16
            TaskProgress {
                objectName: "exportTaskProgress"
                width: parent.width
                wrapLabel: true
                label: exporter.stageLabel
                hasProgress: exporter.progress >= 0
                done: Math.floor(Math.max(exporter.progress, 0) * 10000)
                total: 10000
                finished: exporter.progress === 1
                percentLabel: percent => exporter.stageLabel + " " + percent + "%"
            }
            QuietButton {
                objectName: "exportCancel"
                anchors.right: parent.right
                text: AppLocalizations.pick("Cancel", "Отмена", "取消")
                onClicked: exporter.cancelRun()
            }
        }
    }
    VomaConfirmDialog {
        id: question
        objectName: "exportQuestion"
        property string kind
        property bool answered: false
        title: kind === "large" ? "" : AppLocalizations.pick("Export ledger", "Экспорт книги", "导出账本")
        onAccepted: { answered = true; exporter.answer(true) }
        onClosed: { if (!answered) { answered = true; exporter.answer(false) } }
    }
    FileDialog {
        id: saveDialog
        objectName: "exportSaveDialog"
        title: AppLocalizations.pick("Export ledger", "Экспорт книги", "导出账本")
        fileMode: FileDialog.SaveFile
        acceptLabel: AppLocalizations.pick("Save", "Сохранить", "保存")
        nameFilters: [AppLocalizations.pick("Workbook (*.xlsx)", "Таблица (*.xlsx)", "表格 (*.xlsx)")]
        defaultSuffix: "xlsx"
        onAccepted: exporter.saveTo(selectedFile.toString())
        onRejected: exporter.saveTo("")
    }
    Component {
        id: pickPage
        ExportPickPage {}
    }
    ShortMessage {
        id: message
        objectName: "exportMessage"
    }
}
