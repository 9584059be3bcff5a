#pragma once

/// Makes the game's ad placements real: the board's and the offers' video buttons, the feed ad of
/// the new-level dialog, the interstitial of the declined-offer counter and the ad-worth reports
/// go to ADManager. Application-scoped, like the hooks it fills.
void InstallAdPlacements();

/// Starts the ad facade with `ads.appId` unless it runs already (the login starts it; a game
/// without a login starts it here).
void StartAds();
