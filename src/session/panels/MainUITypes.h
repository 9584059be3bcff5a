#pragma once

/// Registers the main screen's message line with the template registry.
void RegisterMainUITypes();
