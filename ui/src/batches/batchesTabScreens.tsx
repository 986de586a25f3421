import type { TabScreenProps, TabScreens } from "../foundation/shell/tabScreen";
import { canRegisterBatches } from "../foundation/session/roles";
import { useAuth } from "../foundation/session/useAuth";
import { OperationsScreen } from "./operations/OperationsScreen";
import { BatchRegisterScreen } from "./register/BatchRegisterScreen";
import { BatchRegistrationScreen } from "./registration/BatchRegistrationScreen";

function RegistrationTab({ refreshCounter, isActive, refreshAll }: TabScreenProps) {
  return (
    <BatchRegistrationScreen
      refreshCounter={refreshCounter}
      isActive={isActive}
      refreshAll={refreshAll}
    />
  );
}

function RegisterTab({ refreshCounter }: TabScreenProps) {
  const { user, globalSearch } = useAuth();
  return (
    <BatchRegisterScreen
      refreshCounter={refreshCounter}
      search={globalSearch}
      canAttach={canRegisterBatches(user?.role ?? "")}
    />
  );
}

function OperationsTab({ refreshCounter }: TabScreenProps) {
  return <OperationsScreen refreshCounter={refreshCounter} />;
}

/** The batch workflow's tabs: registration, the batch register and the operations. */
export const batchesTabScreens: TabScreens<"register" | "history" | "operations"> = {
  register: { Screen: RegistrationTab },
  history: {
    Screen: RegisterTab,
    headerSearch: { label: "Поиск по партиям", placeholder: "Поиск по партиям..." },
  },
  operations: { Screen: OperationsTab },
};
