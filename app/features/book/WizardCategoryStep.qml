import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// Step 2: the starting categories, expense then income, each level-1 category a
// card with its level-2 categories as chips.
Column {
    id: body
    property var wizard
    property Item host
    spacing: 16
    readonly property var clamp: t => PromptRules.clampBookName(t)

    function askName(title, initial) {
        return Prompts.promptName(body.host, title, {
            hint: AppLocalizations.pick("Category name", "Название категории", "分类名称"),
            initial: initial || "", clamp: body.clamp
        })
    }
    function addParent(type) {
        askName(AppLocalizations.pick("Level-1 category", "Категория 1 уровня", "一级分类"))
            .then(name => { if (name) body.wizard.addParent(type, name) })
    }
    function renameParent(parent) {
        askName(AppLocalizations.pick("Edit level-1 category", "Изменить категорию 1 уровня", "修改一级分类"), parent.name)
            .then(name => { if (name) body.wizard.renameCategory(parent.id, name) })
    }
    // A new level-2 category, or a chip tapped: the category editor edits a draft, and
    // its result replaces the draft of the same id or joins the parent's chips.
    function editChild(parent, child) {
        const draft = body.wizard.childDraft(parent.id, child ? child.id : "")
        if (!draft.id) return
        CategoryEdits.showDraftCategoryEditor(body, draft).then(edited => {
            if (edited && body.wizard) body.wizard.putChild(edited)
        })
    }

    Text {
        width: parent.width
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        text: AppLocalizations.pick("Add, edit or remove these categories. Click a subcategory to change its name, icon or color. You can edit them after creation too.",
                                    "Добавляйте, изменяйте и удаляйте категории. Нажмите подкатегорию, чтобы изменить название, значок и цвет. Всё можно изменить и после создания.",
                                    "模板分类可以增删改。点击二级分类可修改名称、图标和颜色，创建后也能继续调整。")
        font.family: VomaFonts.family
        font.pixelSize: 14
        color: VomaColors.inkMuted
    }
    Repeater {
        model: [{ type: "expense", title: AppLocalizations.pick("Expense", "Расход", "支出") },
                { type: "income", title: AppLocalizations.pick("Income", "Доход", "收入") }]
        Column {
            id: section
            required property var modelData
            width: body.width
            spacing: 10
            RowLayout {
                width: parent.width
                Text {
                    Layout.fillWidth: true
                    textFormat: Text.PlainText
                    text: section.modelData.title
                    font.family: VomaFonts.family
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    color: VomaColors.ink
                }
                QuietButton {
                    objectName: "add-parent-" + section.modelData.type
                    tone: VomaColors.accentInk
                    text: "+ " + AppLocalizations.pick("Level-1 category", "Категория 1 уровня", "一级分类")
                    onClicked: body.addParent(section.modelData.type)
                }
            }
            Repeater {
                model: body.wizard ? (section.modelData.type === "income" ? body.wizard.incomeParents : body.wizard.expenseParents) : []
                Rectangle {
                    id: card
                    required property var modelData
                    width: section.width
                    implicitHeight: cardColumn.implicitHeight + 24
                    radius: 20
                    color: VomaColors.card
                    border.width: 1
                    border.color: VomaColors.hairline
                    Column {
                        id: cardColumn
                        x: 14
                        y: 12
                        width: parent.width - 28
                        spacing: 8
                        RowLayout {
                            width: parent.width
                            Text {
                                Layout.fillWidth: true
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                text: card.modelData.name
                                font.family: VomaFonts.family
                                font.pixelSize: 15
                                font.weight: Font.Bold
                                color: VomaColors.ink
                            }
                            VomaListIconButton {
                                icon: 0xEB04
                                tooltip: AppLocalizations.pick("Edit level-1 category", "Изменить категорию 1 уровня", "修改一级分类")
                                onPressed: body.renameParent(card.modelData)
                            }
                            VomaListIconButton {
                                icon: 0xEB41
                                tooltip: AppLocalizations.pick("Delete category", "Удалить категорию", "删除分类")
                                onPressed: {
                                    confirm.category = card.modelData
                                    confirm.open()
                                }
                            }
                        }
                        Flow {
                            width: parent.width
                            spacing: 8
                            Repeater {
                                model: card.modelData.children
                                Rectangle {
                                    id: chip
                                    required property var modelData
                                    implicitWidth: chipRow.implicitWidth + 20
                                    implicitHeight: 34
                                    radius: 17
                                    color: VomaColors.accentFill
                                    Row {
                                        id: chipRow
                                        anchors.centerIn: parent
                                        spacing: 6
                                        CategoryIcon {
                                            anchors.verticalCenter: parent.verticalCenter
                                            iconKey: chip.modelData.icon
                                            color: VomaColors.ink
                                            size: 16
                                        }
                                        Text {
                                            anchors.verticalCenter: parent.verticalCenter
                                            textFormat: Text.PlainText
                                            text: chip.modelData.name
                                            font.family: VomaFonts.family
                                            font.pixelSize: 14
                                            color: VomaColors.ink
                                        }
                                        Text {
                                            anchors.verticalCenter: parent.verticalCenter
                                            textFormat: Text.PlainText
                                            text: "×"
                                            font.pixelSize: 16
                                            color: VomaColors.error
                                            HoverHandler { id: closeHover }
                                            VomaToolTip {
                                                visible: closeHover.hovered
                                                text: AppLocalizations.pick("Delete category", "Удалить категорию", "删除分类")
                                            }
                                            TapHandler { onTapped: body.wizard.removeCategory(chip.modelData.id) }
                                        }
                                    }
                                    TapHandler { onTapped: body.editChild(card.modelData, chip.modelData) }
                                }
                            }
                            Rectangle {
                                objectName: "wizardAddChild-" + card.modelData.id
                                implicitWidth: addChildText.implicitWidth + 20
                                implicitHeight: 34
                                radius: 17
                                color: "transparent"
                                border.width: 1
                                border.color: VomaColors.hairline
                                Text {
                                    id: addChildText
                                    anchors.centerIn: parent
                                    textFormat: Text.PlainText
                                    text: "+ " + AppLocalizations.pick("Level-2 category", "Категория 2 уровня", "二级分类")
                                    font.family: VomaFonts.family
                                    font.pixelSize: 14
                                    color: VomaColors.accentInk
                                }
                                TapHandler { onTapped: body.editChild(card.modelData) }
                            }
                        }
                    }
                }
            }
        }
    }
    VomaConfirmDialog {
        id: confirm
        property var category: ({})
        parent: Overlay.overlay
        title: AppLocalizations.pick("Delete category", "Удалить категорию", "删除分类")
        text: AppLocalizations.pick("Delete “{name}” and all its subcategories?", "Удалить «{name}» и все подкатегории?",
                                    "删除“{name}”及其下面所有二级分类？").replace("{name}", category.name || "")
        confirmText: AppLocalizations.pick("Confirm", "Подтвердить", "确认")
        destructive: true
        onAccepted: body.wizard.removeCategory(category.id)
    }
}
