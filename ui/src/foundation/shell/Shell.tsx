import { useCallback, useState } from "react";
import { useAuth } from "../session/useAuth";
import { LoginScreen } from "./LoginScreen";
import { MainLayout } from "./MainLayout";
import { SplashScreen } from "./SplashScreen";
import type { TabScreens } from "./tabScreen";

interface ShellProps {
  tabScreens: TabScreens;
  /** Starts the catalog preload from the splash screen. */
  preloadCatalog: () => Promise<unknown>;
}

/** The three top-level screens: the splash first, then login or main as the session says. */
export function Shell({ tabScreens, preloadCatalog }: ShellProps) {
  const { user } = useAuth();
  const [splashShown, setSplashShown] = useState(true);
  const endSplash = useCallback(() => setSplashShown(false), []);

  if (splashShown) return <SplashScreen preload={preloadCatalog} onDone={endSplash} />;
  return user ? <MainLayout tabScreens={tabScreens} /> : <LoginScreen />;
}
