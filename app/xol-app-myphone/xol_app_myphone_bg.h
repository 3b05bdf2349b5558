// The my-phone settings' user pictures for the idle screen: the deletion of
// one of the three user images, which the PC link asks for when the
// companion deletes an image. The rest of the settings application comes
// later; its start registers the deletion with the call manager.
#pragma once

// For index 0-2: deletes "/configs/images/user/user_defined1.jpg" (to 3)
// when present and, when that picture is the idle background (BackGround =
// index + 5), sets BackGround to 0, commits the configuration and tells the
// idle window to redraw ('chid' on "idle-win"). Other indexes do nothing.
void q_app_myphone_bg_del2(int index);
// Hands q_app_myphone_bg_del2 to the call manager's PC link.
void q_app_myphone_pclink_register();
