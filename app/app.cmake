# The application library: all screens and the start-up of the application code.
# The host program loads it as "app.so".

qt_add_library(voma_app SHARED
  app_main.cpp app_main.h
  startup.cpp startup.h
  startup_options.cpp startup_options.h
  startup_probe.cpp startup_probe.h
  licence_entries.cpp licence_entries.h
  theme/control_style.cpp
  theme/field_outline.cpp theme/field_outline.h
  theme/icon_keys.cpp theme/icon_keys.h
  theme/layout_rules.cpp theme/layout_rules.h
  theme/outline_glyphs.h
  theme/voma_colors.cpp theme/voma_colors.h
  theme/voma_fonts.cpp theme/voma_fonts.h
  theme/voma_icons.cpp theme/voma_icons.h
  theme/voma_theme.cpp theme/voma_theme.h
  theme/voma_tokens.cpp theme/voma_tokens.h
  l10n/app_localizations.cpp l10n/app_localizations.h
  l10n/dialog_texts.cpp l10n/dialog_texts.h
  l10n/localizations_qml.cpp l10n/localizations_qml.h
  l10n/shared_texts.cpp l10n/shared_texts.h
  l10n/typed_number_texts.cpp l10n/typed_number_texts.h
  widgets/amount_colors.cpp widgets/amount_colors.h
  widgets/money_counter.cpp widgets/money_counter.h
  widgets/money_format.cpp widgets/money_format.h
  widgets/money_qml.cpp widgets/money_qml.h
  widgets/notice_stack.cpp widgets/notice_stack.h
  widgets/notice_span.cpp widgets/notice_span.h
  widgets/file_dialog_guard.cpp widgets/file_dialog_guard.h
  widgets/save_target.cpp widgets/save_target.h
  widgets/prompt_rules.cpp widgets/prompt_rules.h
  widgets/screen_wake.cpp widgets/screen_wake.h widgets/screen_wake_platform.cpp
  widgets/screen_wake_hold.cpp widgets/screen_wake_hold.h
  widgets/task_progress.cpp widgets/task_progress.h
  widgets/capped_image.cpp widgets/capped_image.h
  widgets/app_bar_rules.cpp widgets/app_bar_rules.h
  widgets/check_cycle.cpp widgets/check_cycle.h
  widgets/currency_mark.cpp widgets/currency_mark.h
  widgets/count_badge.cpp widgets/count_badge.h
  widgets/cover_crop_math.cpp widgets/cover_crop_math.h
  widgets/cover_cropper.cpp widgets/cover_cropper.h
  widgets/cover_face.cpp widgets/cover_face.h
  widgets/cover_render.cpp widgets/cover_render.h
  widgets/cover_tile.cpp widgets/cover_tile.h
  widgets/frame_kit.cpp widgets/frame_kit.h
  widgets/frame_source.h
  widgets/camera_frame_source.cpp widgets/camera_frame_source.h
  widgets/payload_qr.cpp widgets/payload_qr.h
  widgets/qr_codec.cpp widgets/qr_codec.h
  widgets/qr_scanner.cpp widgets/qr_scanner.h
  features/shell/book_notices.cpp features/shell/book_notices.h
  features/shell/book_shelf.cpp features/shell/book_shelf.h
  features/shell/lock_lifecycle.cpp features/shell/lock_lifecycle.h
  features/shell/mode_chip_status.cpp features/shell/mode_chip_status.h
  features/shell/profile_face.cpp features/shell/profile_face.h
  features/shell/rail_control.cpp features/shell/rail_control.h
  features/shell/shell_rules.cpp features/shell/shell_rules.h
  features/shell/transfer_veil.cpp features/shell/transfer_veil.h
  features/shell/state_follower.cpp features/shell/state_follower.h
  features/shell/voma_scope.cpp features/shell/voma_scope.h
  features/shell/window_life_watch.cpp features/shell/window_life_watch.h
  features/ledger/ledger_list_model.cpp features/ledger/ledger_list_model.h
  features/ledger/ledger_rules_qml.cpp features/ledger/ledger_rules_qml.h
  features/ledger/ledger_scope.cpp features/ledger/ledger_scope.h
  features/ledger/flow_tally.cpp features/ledger/flow_tally.h
  features/ledger/newest_first.cpp features/ledger/newest_first.h
  features/ledger/ledger_texts.cpp features/ledger/ledger_texts.h
  features/ledger/time_block_follow.cpp features/ledger/time_block_follow.h
  features/ledger/state_ledger_facts.cpp features/ledger/state_ledger_facts.h
  features/ledger/tx_detail_model.cpp features/ledger/tx_detail_model.h
  features/ledger/tx_row_view.cpp features/ledger/tx_row_view.h
  features/ai/ai_session_model.cpp features/ai/ai_session_model.h
  features/ai/ai_settings_model.cpp features/ai/ai_settings_model.h
  features/ai/ai_texts.cpp features/ai/ai_texts.h
  features/me/about_info.cpp features/me/about_info.h
  features/me/app_lock_enable_flow.cpp features/me/app_lock_enable_flow.h
  features/me/app_lock_settings.cpp features/me/app_lock_settings.h
  features/me/lock_wizard.cpp features/me/lock_wizard.h
  features/me/app_recovery_flow.cpp features/me/app_recovery_flow.h
  features/me/app_unlock_flow.cpp features/me/app_unlock_flow.h
  features/me/me_page_model.cpp features/me/me_page_model.h
  features/me/payee_editor.cpp features/me/payee_editor.h
  features/me/payee_list.cpp features/me/payee_list.h
  features/me/update_host.cpp features/me/update_host.h
  features/me/update_page_model.cpp features/me/update_page_model.h
  features/me/update_work.h
  features/compose/amount_picker.cpp features/compose/amount_picker.h
  features/compose/compose_frame.cpp features/compose/compose_frame.h
  features/compose/compose_sheet.cpp features/compose/compose_sheet_save.cpp features/compose/compose_sheet.h
  features/compose/compose_sheet_amounts.cpp features/compose/compose_sheet_preview.cpp
  features/compose/compose_amounts.cpp features/compose/compose_amounts.h
  features/compose/asset_preview.cpp features/compose/asset_preview.h
  features/compose/entry_check.cpp features/compose/entry_check.h
  features/compose/entry_restore.cpp features/compose/entry_restore.h
  features/compose/entry_tabs.cpp features/compose/entry_tabs.h
  features/compose/entry_when.cpp features/compose/entry_when.h
  features/compose/pick_lists.cpp features/compose/pick_lists.h
  features/compose/pick_panel_model.cpp features/compose/pick_panel_model.h
  features/compose/ready_pickers.cpp features/compose/ready_pickers.h
  features/compose/qt_amount_keys.cpp features/compose/qt_amount_keys.h
  features/compose/saved_notice.cpp features/compose/saved_notice.h
  features/compose/compose_sheet_docs.cpp features/compose/compose_sheet_shortcuts.cpp features/compose/compose_sheet_share.cpp
  features/compose/doc_form.cpp features/compose/doc_form.h
  features/compose/shared_file.cpp features/compose/shared_file.h
  features/compose/shortcut_line.cpp features/compose/shortcut_line.h
  features/shell/share_intake.cpp features/shell/share_intake.h
  features/shell/pending_shares.cpp features/shell/pending_shares.h
  features/docs/doc_labels.cpp features/docs/doc_labels.h
  features/docs/doc_timeline_rows.cpp features/docs/doc_timeline_rows.h
  features/docs/doc_inbox_lists.cpp features/docs/doc_inbox_lists.h
  features/docs/doc_rows_model.cpp features/docs/doc_rows_model.h
  features/docs/docs_inbox_model.cpp features/docs/docs_inbox_model.h
  features/docs/doc_review_list.cpp features/docs/doc_review_list.h
  features/docs/doc_review_pager.cpp features/docs/doc_review_pager.h
  features/docs/doc_account_rows.cpp features/docs/doc_account_rows.h
  features/docs/doc_detail_model.cpp features/docs/doc_detail_actions.cpp features/docs/doc_detail_model.h
  features/docs/doc_status_tone.cpp features/docs/doc_status_tone.h
  features/home/card_texts.cpp features/home/card_texts.h
  features/home/chart_rules.cpp features/home/chart_rules.h
  features/home/daily_flow_chart.cpp features/home/daily_flow_chart.h
  features/home/home_board.cpp features/home/home_board.h
  features/home/sync_fail_labels.cpp features/home/sync_fail_labels.h
  features/home/book_sync_face.cpp features/home/book_sync_face.h
  features/home/sync_status_board.cpp features/home/sync_status_board.h
  features/home/sync_status_rules.cpp features/home/sync_status_rules.h
  features/reports/report_board.cpp features/reports/report_board.h
  features/reports/report_slices.cpp features/reports/report_slices.h
  features/book/book_settings_model.cpp features/book/book_settings_model.h
  features/book/book_settings_rules.cpp features/book/book_settings_rules.h
  features/book/categories_model.cpp features/book/categories_model.h
  features/book/category_editor.cpp features/book/category_editor.h
  features/book/fx_page_model.cpp features/book/fx_page_model.h
  features/book/fx_texts.cpp features/book/fx_texts.h
  features/book/create_book_wizard.cpp features/book/create_book_wizard_lists.cpp features/book/create_book_wizard.h
  features/book/currency_pick_model.cpp features/book/currency_pick_model.h
  features/book/currency_rows.cpp features/book/currency_rows.h
  features/book/scene_drafts.cpp features/book/scene_drafts.h
  features/book/wizard_account_presets.cpp features/book/wizard_account_presets.h
  features/book/merchants_model.cpp features/book/merchants_model.h
  features/book/activity_log_model.cpp features/book/activity_log_model.h
  features/book/op_actor_label.cpp features/book/op_actor_label.h
  features/book/op_amount_figures.cpp features/book/op_amount_figures.h
  features/book/op_change_lines.cpp features/book/op_change_lines.h
  features/book/op_record_detail_model.cpp features/book/op_record_detail_model.h
  features/book/op_record_title.cpp features/book/op_record_title.h
  features/book/op_subjects.cpp features/book/op_subjects.h
  features/book/setup_refusal.cpp features/book/setup_refusal.h
  features/book/step_draft.cpp features/book/step_draft.h
  features/book/step_editor.cpp features/book/step_editor.h
  features/book/route_summary.cpp features/book/route_summary.h
  features/book/document_settings_model.cpp features/book/document_settings_model.h
  features/book/member_sections.cpp features/book/member_sections.h
  features/book/members_page_model.cpp features/book/members_page_model.h
  features/book/role_texts.cpp features/book/role_texts.h
  features/book/role_list_model.cpp features/book/role_list_model.h
  features/book/role_editor.cpp features/book/role_editor.h
  features/book/account_scope_draft.cpp features/book/account_scope_draft.h
  features/book/account_scope_model.cpp features/book/account_scope_model.h
  features/book/member_device_rows.cpp features/book/member_device_rows.h
  features/book/member_editor.cpp features/book/member_editor.h
  features/book/grant_failure.cpp features/book/grant_failure.h
  features/clouds/book_data.cpp features/clouds/book_data_moves.cpp features/clouds/book_data.h
  features/clouds/book_data_texts.cpp features/clouds/book_data_texts.h
  features/clouds/cloud_connect.cpp features/clouds/cloud_connect.h
  features/clouds/cloud_share.cpp features/clouds/cloud_share.h
  features/clouds/saved_cloud_views.cpp features/clouds/saved_cloud_views.h
  features/clouds/saved_clouds_list.cpp features/clouds/saved_clouds_list.h
  features/invite/add_member_device.cpp features/invite/add_member_device.h
  features/invite/invite_member_confirm.cpp features/invite/invite_member_confirm.h
  features/invite/invite_scan.cpp features/invite/invite_scan.h
  features/invite/invite_texts.cpp features/invite/invite_texts.h
  features/invite/join_book.cpp features/invite/join_book.h
  features/invite/owner_device_add.cpp features/invite/owner_device_add.h
  features/invite/role_picks.cpp features/invite/role_picks.h
  features/accounts/account_editor.cpp features/accounts/account_editor.h
  features/accounts/account_notices.cpp features/accounts/account_notices.h
  features/accounts/account_sections.cpp features/accounts/account_sections.h
  features/accounts/account_type_texts.cpp features/accounts/account_type_texts.h
  features/accounts/accounts_page_model.cpp features/accounts/accounts_page_model.h
  features/accounts/new_account_form.cpp features/accounts/new_account_form.h
  features/accounts/account_draft_map.cpp features/accounts/account_draft_map.h
  features/accounts/draft_merchants.cpp features/accounts/draft_merchants.h
  features/viewer/document_viewer.cpp features/viewer/document_viewer.h
  features/viewer/viewer_engine_gate.cpp features/viewer/viewer_engine_gate.h
  features/export/book_export.cpp features/export/book_export_run.cpp features/export/book_export.h
  features/export/export_groups.cpp features/export/export_groups.h
  features/export/export_pick_model.cpp features/export/export_pick_model.h
  features/export/export_picture.cpp features/export/export_picture.h
  features/export/export_sheets.cpp features/export/export_sheets.h
  l10n/export_labels.cpp l10n/export_labels.h
  features/compose/compose_sheet_files.cpp
  features/compose/attach_adding.cpp features/compose/attach_adding.h features/compose/compose_file.h
  features/compose/attachment_viewer.cpp features/compose/attachment_viewer.h
  features/compose/attachment_routing.cpp features/compose/attachment_routing.h
  features/compose/attach_face.cpp features/compose/attach_face.h
  features/compose/external_open.cpp features/compose/external_open.h
  features/compose/share_sheet.cpp features/compose/share_sheet.h
  features/ai/ai_session_opener.cpp features/ai/ai_session_opener.h
)
set_target_properties(voma_app PROPERTIES AUTOMOC ON OUTPUT_NAME app PREFIX "")
target_include_directories(voma_app PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
# The generated QML type registrations include the headers by file name alone.
target_include_directories(voma_app PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/theme ${CMAKE_CURRENT_SOURCE_DIR}/l10n
                                            ${CMAKE_CURRENT_SOURCE_DIR}/widgets
                                            ${CMAKE_CURRENT_SOURCE_DIR}/features/shell
                                            ${CMAKE_CURRENT_SOURCE_DIR}/features/me
                                            ${CMAKE_CURRENT_SOURCE_DIR}/features/ai
                                            ${CMAKE_CURRENT_SOURCE_DIR}/features/ledger
                                            ${CMAKE_CURRENT_SOURCE_DIR}/features/compose
                                            ${CMAKE_CURRENT_SOURCE_DIR}/features/home
                                            ${CMAKE_CURRENT_SOURCE_DIR}/features/reports
                                            ${CMAKE_CURRENT_SOURCE_DIR}/features/book
                                            ${CMAKE_CURRENT_SOURCE_DIR}/features/clouds
                                            ${CMAKE_CURRENT_SOURCE_DIR}/features/invite
                                            ${CMAKE_CURRENT_SOURCE_DIR}/features/accounts
                                            ${CMAKE_CURRENT_SOURCE_DIR}/features/docs
                                            ${CMAKE_CURRENT_SOURCE_DIR}/features/viewer
                                            ${CMAKE_CURRENT_SOURCE_DIR}/features/export)
target_link_libraries(voma_app PUBLIC voma_state Qt6::Core Qt6::Gui Qt6::Qml Qt6::Quick QCoro6::Core)

# The controls' style is chosen once for the whole program.
find_package(Qt6 6.4 REQUIRED COMPONENTS QuickControls2)
target_link_libraries(voma_app PRIVATE Qt6::QuickControls2)

# Screen wake asks the desktop's screen saver over the session bus.
find_package(Qt6 6.4 REQUIRED COMPONENTS DBus)
find_package(QCoro6 0.8 REQUIRED COMPONENTS DBus)
target_link_libraries(voma_app PRIVATE Qt6::DBus QCoro6::DBus)

# QR codes are read and drawn with zxing-cpp.
find_package(ZXing 1.4 REQUIRED)
target_link_libraries(voma_app PRIVATE ZXing::ZXing)

# The scanner reads frames from a camera of the computer.
find_package(Qt6 6.4 REQUIRED COMPONENTS Multimedia)
target_link_libraries(voma_app PRIVATE Qt6::Multimedia)

# The document viewer's page runs in Qt WebEngine and talks over Qt WebChannel.
find_package(Qt6 6.4 REQUIRED COMPONENTS WebEngineQuick WebChannel)
target_link_libraries(voma_app PRIVATE Qt6::WebEngineQuick)

include(${CMAKE_CURRENT_SOURCE_DIR}/fonts.cmake)
include(${CMAKE_CURRENT_SOURCE_DIR}/features/viewer/viewer_assets.cmake)
target_compile_definitions(voma_app PRIVATE VOMA_BUILD_ASSETS_DIR="${VOMA_ASSETS_DIR}")

# The maker's contact address that the terms of use show; without one the
# contact section is left out.
set(VOMA_CONTACT_ADDRESS "" CACHE STRING "The maker's contact address shown with the terms of use")
target_compile_definitions(voma_app PRIVATE VOMA_CONTACT_ADDRESS="${VOMA_CONTACT_ADDRESS}")
voma_warnings(voma_app GENERATED_CODE)
voma_unity_build(voma_app)

# The incoming files' intake builds on its own, outside the unity batches.
set_source_files_properties(features/shell/share_intake.cpp features/shell/pending_shares.cpp
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# The page navigation every screen calls is one object per engine.
set_source_files_properties(widgets/PageNav.qml widgets/Prompts.qml features/compose/ComposeRoutes.qml features/compose/AttachmentRoutes.qml
                            features/book/CategoryEdits.qml PROPERTIES QT_QML_SINGLETON_TYPE TRUE)

qt_add_qml_module(voma_app
  URI Voma
  VERSION 1.0
  RESOURCE_PREFIX /
  OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/Voma
  NO_PLUGIN
  QML_FILES
    features/book/AccountScopePage.qml
    features/book/BarTextAction.qml
    features/book/BookPermPage.qml
    features/accounts/AccountEditorPage.qml
    features/accounts/AccountEditPage.qml
    features/accounts/AccountFormRow.qml
    features/accounts/AccountSaveAction.qml
    features/accounts/AccountIconBadge.qml
    features/accounts/AccountIconSheet.qml
    features/accounts/AccountRow.qml
    features/accounts/AccountsNetWorthCard.qml
    features/accounts/AccountsPage.qml
    features/accounts/AccountTypePage.qml
    features/accounts/BarIconButton.qml
    features/accounts/MerchantGroupCard.qml
    features/accounts/MerchantPickPage.qml
    features/accounts/NewAccountSheet.qml
    features/book/BookSettingsPage.qml
    features/book/CardColumn.qml
    features/book/CategoriesPage.qml
    features/book/CategoryEditDialog.qml
    features/book/CategoryEdits.qml
    features/book/FxKeyDialog.qml
    features/book/FxPage.qml
    features/book/GroupPickDialog.qml
    features/book/DocumentSettingsPage.qml
    features/book/MerchantDialog.qml
    features/book/MemberEditPage.qml
    features/book/MembersPage.qml
    features/book/MerchantsPage.qml
    features/book/ActivityLogPage.qml
    features/book/OpRecordDetailPage.qml
    features/book/OpAmountLine.qml
    features/book/RoleEditPage.qml
    features/book/RoleListPage.qml
    features/book/SectionTitle.qml
    features/book/StepBadge.qml
    features/book/StepEditorDialog.qml
    features/book/SwipeRow.qml
    features/export/BookExportPage.qml
    features/export/ExportPickPage.qml
    features/export/ExportRangePicker.qml
    features/clouds/AddCloudPage.qml
    features/clouds/BookDataPage.qml
    features/clouds/CreateTokenDialog.qml
    features/clouds/CloudChoiceRow.qml
    features/clouds/CountdownQuestion.qml
    features/clouds/CloudScanPage.qml
    features/clouds/CloudSharePage.qml
    features/clouds/SavedCloudsPage.qml
    features/invite/AddMemberDevicePage.qml
    features/invite/InviteMemberConfirmPage.qml
    features/invite/InviteMemberScanPage.qml
    features/invite/JoinBookPage.qml
    features/invite/ManualCardDialog.qml
    features/invite/OwnerDevicePage.qml
    features/invite/RoleCard.qml
    features/ledger/CardSegment.qml
    features/ledger/ChoiceSheet.qml
    features/ledger/FlowLine.qml
    features/ledger/LedgerFilterBar.qml
    features/ledger/LedgerHead.qml
    features/ledger/LedgerPage.qml
    features/ledger/LedgerSummaryCard.qml
    features/ledger/TxDetailPage.qml
    features/ledger/TxRow.qml
    features/ai/AiDocFace.qml
    features/ai/AiDraftCard.qml
    features/ai/AiPinChip.qml
    features/ai/AiProviderPage.qml
    features/ai/AiSessionFrame.qml
    features/ai/AiSessionPage.qml
    features/ai/AiSettingsPage.qml
    features/me/AboutPage.qml
    features/me/WindowsUpdatePage.qml
    features/me/AppLockEnablePage.qml
    features/me/AppLockSettingsPage.qml
    features/me/AppRecoveryPage.qml
    features/me/AppUnlockPage.qml
    features/me/AvatarSheet.qml
    features/me/ChoiceDialog.qml
    features/me/DashedCodeBox.qml
    features/me/LegalDocumentPage.qml
    features/me/LicencesPage.qml
    features/me/MePage.qml
    features/me/MeSettingRow.qml
    features/me/ReimbursePayeeEditPage.qml
    features/me/ReimbursePayeesPage.qml
    features/me/ThemeCapsule.qml
    features/compose/AmountPickerSheet.qml
    features/compose/AmountPress.qml
    features/compose/ComposeAmountArea.qml
    features/compose/PasteMenu.qml
    features/compose/TransferAccountsRow.qml
    features/compose/ComposeCalcPad.qml
    features/compose/ComposeDialog.qml
    features/compose/ComposeLauncher.qml
    features/compose/AttachFace.qml
    features/compose/AttachSheet.qml
    features/compose/SavedAttachList.qml
    features/compose/AttachmentDocumentPage.qml
    features/compose/AttachmentOpener.qml
    features/compose/AttachmentRoutes.qml
    features/compose/AttachmentViewer.qml
    features/compose/AttachmentSharePicker.qml
    features/compose/ComposePage.qml
    features/compose/ComposeRise.qml
    features/compose/ComposeRoutes.qml
    features/compose/HoldClearKey.qml
    features/compose/PickPanel.qml
    features/compose/PickSheet.qml
    features/compose/PayeeSheet.qml
    features/compose/ShortcutList.qml
    features/compose/WhenPicker.qml
    features/docs/DocDetailPage.qml
    features/docs/DocFlowStep.qml
    features/docs/DocRejectDialog.qml
    features/docs/DocReviewPage.qml
    features/docs/DocsInboxPage.qml
    features/docs/DocStatusTag.qml
    features/home/CategoryRankCard.qml
    features/home/DailyFlowCard.qml
    features/home/DashCardView.qml
    features/home/HomeCardFrame.qml
    features/home/HomeCardsSettingsPage.qml
    features/home/HomePage.qml
    features/home/NetWorthCard.qml
    features/home/PeriodFlowCard.qml
    features/home/SyncFailPage.qml
    features/reports/ReportsPage.qml
    features/book/CreateBookPage.qml
    features/book/WizardSceneStep.qml
    features/book/WizardNameStep.qml
    features/book/WizardCategoryStep.qml
    features/book/WizardAccountStep.qml
    features/book/WizardPlaceStep.qml
    features/book/WizardCard.qml
    features/book/WizardStep.qml
    features/book/CurrencyPickPage.qml
    features/book/CurrencyRow.qml
    features/book/RateDialog.qml
    features/shell/VomaApp.qml
    features/shell/BookChoiceCard.qml
    features/shell/BookCoverMenu.qml
    features/shell/BookDrawer.qml
    features/shell/BookHeader.qml
    features/shell/MattersButton.qml
    features/shell/SharePendingBadge.qml
    features/shell/ShareEmptyBatchDialog.qml
    features/shell/PendingShareDialog.qml
    features/shell/ShareBookDialog.qml
    features/shell/ModeChip.qml
    features/shell/RailBookBlock.qml
    features/shell/RailProfile.qml
    features/shell/AppShell.qml
    features/shell/BookLockGate.qml
    features/shell/GateAlert.qml
    features/shell/OnboardingFrame.qml
    features/shell/OpeningVeil.qml
    features/shell/StartupErrorScreen.qml
    features/shell/TransferRecoveryVeil.qml
    features/shell/UploadCompletionVeil.qml
    theme/TreasureButton.qml
    theme/QuietButton.qml
    theme/VomaTextField.qml
    theme/VomaProgressBar.qml
    widgets/AccountBalanceText.qml
    widgets/BookCover.qml
    widgets/BookCoverCropPage.qml
    widgets/FrameKitGallery.qml
    widgets/PillText.qml
    widgets/VomaCountBadge.qml
    widgets/VomaListChevron.qml
    widgets/VomaAppBar.qml
    widgets/VomaToolTip.qml
    widgets/ShortMessage.qml
    widgets/VomaConfirmDialog.qml
    widgets/VomaRowControl.qml
    widgets/VomaListIconButton.qml
    widgets/VomaSwitch.qml
    widgets/VomaSwitchListTile.qml
    widgets/VomaCheckbox.qml
    widgets/VomaCheckboxListTile.qml
    widgets/ListTileBody.qml
    widgets/FrameKitRowsGallery.qml
    widgets/VomaDragHandle.qml
    widgets/VomaReorderProxy.qml
    widgets/CurrencyIcon.qml
    widgets/VomaScanFrame.qml
    widgets/VomaScanner.qml
    widgets/CategoryIcon.qml
    widgets/ClampedNote.qml
    widgets/DesktopPanel.qml
    widgets/DesktopPanelFrame.qml
    widgets/MemberFace.qml
    widgets/MoneyText.qml
    widgets/NamePromptDialog.qml
    widgets/NoticeCard.qml
    widgets/NoticeLayer.qml
    widgets/PageHost.qml
    widgets/PageNav.qml
    widgets/PageStack.qml
    widgets/PageSheet.qml
    widgets/PinPromptWidth.qml
    widgets/Prompts.qml
    widgets/ProgressRing.qml
    widgets/ProgressText.qml
    widgets/RollingDigit.qml
    widgets/SmoothCircularProgressIndicator.qml
    widgets/SmoothLinearProgressIndicator.qml
    widgets/SmoothProgressValue.qml
    widgets/TaskProgress.qml
    widgets/UiKitGallery.qml
    features/viewer/DocumentViewerPage.qml
    features/viewer/ViewerWebView.qml
  RESOURCES
    assets/fx/exchangerate_api.png
    assets/home/today_flow.png
)
if(NOT VOMA_QML_AOT)
  set_target_properties(voma_app PROPERTIES QT_QMLCACHEGEN_ARGUMENTS --only-bytecode)
endif()
voma_unity_build_qml(voma_app)

if(VOMA_BUILD_TESTS)
  file(GLOB VOMA_APP_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/theme/tests/*_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/l10n/tests/*_test.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/widgets/tests/*_test.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/features/shell/tests/*_test.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/features/me/tests/*_test.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/features/ai/tests/*_test.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/features/ledger/tests/*_test.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/features/compose/tests/*_test.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/features/home/tests/*_test.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/features/reports/tests/*_test.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/features/docs/tests/*_test.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/features/book/tests/*_test.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/features/clouds/tests/*_test.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/features/invite/tests/*_test.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/features/accounts/tests/*_test.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/features/viewer/tests/*_test.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/features/export/tests/*_test.cpp)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Test)
  voma_add_tests(voma_app_tests app SOURCES ${VOMA_APP_TEST_SOURCES} tools/sample_book.cpp LIBS voma_app voma_sync_test_support voma_host_channels Qt6::Test Qt6::Multimedia)
  set_target_properties(voma_app_tests PROPERTIES AUTOMOC ON)
  voma_unity_build(voma_app_tests)
  target_compile_definitions(voma_app_tests PRIVATE VOMA_BUILD_ASSETS_DIR="${VOMA_ASSETS_DIR}"
                                                   VOMA_DOMAIN_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/domain/tests/fixtures"
                                                   VOMA_TEST_RENDER_DIR="${CMAKE_CURRENT_BINARY_DIR}/test-renders"
                                                   VOMA_VIEWER_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/features/viewer/tests/fixtures"
                                                   VOMA_EXPORT_CHECK_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/features/export/tests/export_check.py")

  # The viewer page with its web engine: a program of its own, since the engine is
  # set up before the application object; it needs a display (scripts/viewer_page_tests.sh).
  add_executable(voma_viewer_page_tests features/viewer/tests/viewer_page_webengine_main.cpp
                 features/viewer/tests/attachment_documents_webengine.cpp tools/sample_book.cpp)
  target_link_libraries(voma_viewer_page_tests PRIVATE voma_app Qt6::WebEngineQuick Qt6::Test GTest::gtest)
  target_compile_definitions(voma_viewer_page_tests PRIVATE
                             VOMA_VIEWER_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/features/viewer/tests/fixtures")
  voma_warnings(voma_viewer_page_tests)
endif()

# Screenshots of every screen in every language and theme (scripts/shots.sh).
qt_add_executable(voma_shots tools/screenshots_main.cpp tools/compose_shots.cpp tools/compose_shots.h
  tools/book_shots.cpp tools/book_shots.h tools/cloud_shots.cpp tools/cloud_shots.h tools/wizard_shots.cpp tools/wizard_shots.h
  tools/accounts_shots.cpp tools/accounts_shots.h tools/activity_shots.cpp tools/activity_shots.h
  tools/frame_shots.cpp tools/frame_shots.h tools/me_shots.cpp tools/me_shots.h tools/ai_shots.cpp tools/ai_shots.h
  tools/join_shots.cpp tools/join_shots.h tools/shot_steps.cpp tools/shot_steps.h
  tools/docs_shots.cpp tools/docs_shots.h tools/viewer_shots.cpp tools/viewer_shots.h
  tools/incoming_shots.cpp tools/incoming_shots.h
  tools/export_shots.cpp tools/export_shots.h
  tools/attach_shots.cpp tools/attach_shots.h
  tools/sample_book.cpp tools/sample_book.h)
target_link_libraries(voma_shots PRIVATE voma_app voma_host_channels Qt6::Quick Qt6::WebEngineQuick)
target_compile_definitions(voma_shots PRIVATE VOMA_VIEWER_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/features/viewer/tests/fixtures")
voma_warnings(voma_shots)
voma_unity_build(voma_shots)
