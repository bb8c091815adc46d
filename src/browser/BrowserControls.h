#pragma once

// Makes the skins' "CefBrowserCtrl" the embedded browser and fills the page-function table.
// Loads no engine: that waits for the first browser.
void RegisterBrowserControls();
